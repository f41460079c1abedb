#include "controls/PlainStyle.h"

#include "base/Logging.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTimer>

namespace {

// Drawn over a ripple in its place, shown and coloured by RippleHighlight: the ripple's colour
// while it is active (hover, keyboard focus, press), twice over while pressed. A ripple without a
// corner radius is a circle through its corners, cut by the ripple's clip when it has one (menu
// entries, wide tool buttons).
constexpr auto highlightQml = R"(
import QtQuick
Rectangle {
    id: highlight
    required property Item ripple
    required property real corner
    property bool pressed: false
    readonly property real side: Math.hypot(ripple.width, ripple.height)
    readonly property bool round: corner <= 0
    parent: ripple
    visible: false
    x: round ? (ripple.width - side) / 2 : 0
    y: round ? (ripple.height - side) / 2 : 0
    width: round ? side : ripple.width
    height: round ? side : ripple.height
    radius: round ? side / 2 : corner
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: parent.color
        visible: highlight.pressed
    }
}
)";

// The control's properties that the style's ripple follows.
constexpr const char *controlStates[] = {"hovered",     "down",    "pressed", "visualFocus",
                                         "highlighted", "checked", "enabled"};

// Copies a ripple's state to its highlight. The ripple tells of no change of its own, so the
// copy is made whenever its control changes state, after the ripple's bindings have followed.
class RippleHighlight : public QObject {
    Q_OBJECT
public:
    RippleHighlight(QQuickItem *ripple, QObject *highlight)
        : QObject(highlight)
        , m_ripple(ripple)
        , m_highlight(highlight) {}

    Q_INVOKABLE void sync() {
        const bool pressed = m_ripple->property("pressed").toBool();
        m_highlight->setProperty("pressed", pressed);
        m_highlight->setProperty("color", m_ripple->property("color"));
        m_highlight->setProperty("visible", pressed || m_ripple->property("active").toBool());
    }

    void follow(QQuickItem *control) {
        const QMetaObject *type = control->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("sync()"));
        for (const char *name : controlStates) {
            const int index = type->indexOfProperty(name);
            if (index >= 0 && type->property(index).hasNotifySignal())
                connect(control, type->property(index).notifySignal(), this, slot);
        }
        sync();
    }

private:
    QQuickItem *m_ripple;
    QObject *m_highlight;
};

// The control a ripple belongs to: the nearest one above it.
QQuickItem *controlOf(QQuickItem *ripple) {
    for (QQuickItem *item = ripple->parentItem(); item; item = item->parentItem()) {
        if (item->inherits("QQuickControl"))
            return item;
    }
    return nullptr;
}

bool isRipple(const QQuickItem *item) {
    return item->inherits("QQuickMaterialRipple");
}

// The style's shadow, which its layers put next to the item they shade.
bool isShadow(const QQuickItem *item) {
    return QByteArrayView(item->metaObject()->className()).startsWith("ElevationEffect");
}

} // namespace

PlainStyle::~PlainStyle() {
    forget();
}

void PlainStyle::setScene(QQuickWindow *scene) {
    if (m_scene == scene)
        return;
    forget();
    m_scene = scene;
    if (m_scene)
        visit(m_scene->contentItem());
    emit sceneChanged();
}

void PlainStyle::forget() {
    for (QQuickItem *item : std::as_const(m_seen))
        disconnect(item, nullptr, this, nullptr);
    m_seen.clear();
}

void PlainStyle::visit(QQuickItem *item) {
    if (m_seen.contains(item))
        return;
    m_seen.insert(item);
    connect(item, &QQuickItem::childrenChanged, this, &PlainStyle::childrenChanged);
    // Only the address is used, after the item is gone.
    connect(item, &QObject::destroyed, this,
            [this](QObject *gone) { m_seen.remove(static_cast<QQuickItem *>(gone)); });
    if (isRipple(item))
        replaceRipple(item);
    else if (isShadow(item))
        flattenLater(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        visit(child);
}

void PlainStyle::childrenChanged() {
    auto *parent = qobject_cast<QQuickItem *>(sender());
    if (!parent)
        return;
    const QList<QQuickItem *> children = parent->childItems();
    for (QQuickItem *child : children)
        visit(child);
}

void PlainStyle::replaceRipple(QQuickItem *ripple) {
    // Without contents the ripple makes no scene graph nodes; its state (active, pressed,
    // colour) still follows the control, and the highlight follows it.
    ripple->setFlag(QQuickItem::ItemHasContents, false);
    QQuickItem *control = controlOf(ripple);
    if (!control)
        return;
    if (!m_highlight) {
        QQmlEngine *engine = qmlEngine(ripple);
        if (!engine)
            engine = qmlEngine(m_scene);
        if (!engine)
            return;
        m_highlight = new QQmlComponent(engine, this);
        m_highlight->setData(highlightQml, QUrl());
        if (m_highlight->isError())
            qCWarning(lcWindow) << "highlight:" << m_highlight->errorString();
    }
    if (!m_highlight->isReady())
        return;
    QObject *highlight = m_highlight->createWithInitialProperties(
        {{QStringLiteral("ripple"), QVariant::fromValue(ripple)},
         {QStringLiteral("corner"), ripple->property("clipRadius")}});
    if (!highlight)
        return;
    highlight->setParent(ripple);
    (new RippleHighlight(ripple, highlight))->follow(control);
}

void PlainStyle::flattenLater(QQuickItem *shadow) {
    // The layer is still putting its effect in place: turn it off once that is done.
    QTimer::singleShot(0, this, [shadow = QPointer<QQuickItem>(shadow)] {
        if (!shadow)
            return;
        auto *shaded = shadow->property("sourceItem").value<QQuickItem *>();
        if (shaded)
            QQmlProperty(shaded, QStringLiteral("layer.enabled")).write(false);
    });
}

#include "PlainStyle.moc"
