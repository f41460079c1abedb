#include "controls/PlainStyle.h"

#include "base/Logging.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTimer>

namespace {

// Drawn over a ripple in its place, shown and coloured by PlainStyle::showHighlight(): the
// ripple's colour while it is active (hover, keyboard focus, press), twice over while pressed. A
// ripple without a corner radius is a circle through its corners, cut by the ripple's clip when
// it has one (menu entries, wide tool buttons).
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
    for (QObject *item : std::as_const(m_seen))
        disconnect(item, nullptr, this, nullptr);
    m_seen.clear();
    m_grown.clear();
    m_ripples.clear();
    m_highlights.clear();
}

void PlainStyle::visit(QQuickItem *item) {
    if (m_seen.contains(item))
        return;
    m_seen.insert(item);
    connect(item, &QObject::destroyed, this, [this](QObject *gone) {
        m_seen.remove(gone);
        m_ripples.remove(gone);
        m_highlights.remove(gone);
    });
    // A web page draws itself, with items of the browser engine's that hold no control.
    if (item->inherits("QQuickWebEngineView"))
        return;
    connect(item, &QQuickItem::childrenChanged, this, &PlainStyle::childrenChanged);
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
    if (m_grown.isEmpty())
        QMetaObject::invokeMethod(this, &PlainStyle::visitNewChildren, Qt::QueuedConnection);
    // A list making its rows tells of each: the list is looked at once.
    if (m_grown.isEmpty() || m_grown.constLast() != parent)
        m_grown.append(parent);
}

void PlainStyle::visitNewChildren() {
    const QList<QPointer<QQuickItem>> grown = std::exchange(m_grown, {});
    for (const QPointer<QQuickItem> &parent : grown) {
        if (!parent)
            continue;
        const QList<QQuickItem *> children = parent->childItems();
        for (QQuickItem *child : children)
            visit(child);
    }
}

void PlainStyle::replaceRipple(QQuickItem *ripple) {
    // Without contents the ripple makes no scene graph nodes; its state (active, pressed,
    // colour) still follows the control. It tells of no change of its own: its highlight is
    // brought up to date whenever its control's state changes, after the ripple's bindings have
    // followed.
    ripple->setFlag(QQuickItem::ItemHasContents, false);
    QQuickItem *control = controlOf(ripple);
    if (!control)
        return;
    m_ripples.insert(control, ripple);
    static const QMetaMethod onState =
        staticMetaObject.method(staticMetaObject.indexOfSlot("controlStateChanged()"));
    const QMetaObject *controlType = control->metaObject();
    for (const char *name : controlStates) {
        const QMetaProperty state = controlType->property(controlType->indexOfProperty(name));
        if (state.hasNotifySignal())
            connect(control, state.notifySignal(), this, onState, Qt::UniqueConnection);
    }
    showHighlight(ripple);
}

void PlainStyle::controlStateChanged() {
    const auto ripples = m_ripples.values(sender());
    for (const QPointer<QQuickItem> &ripple : ripples) {
        if (ripple)
            showHighlight(ripple);
    }
}

void PlainStyle::showHighlight(QQuickItem *ripple) {
    const bool pressed = ripple->property("pressed").toBool();
    const bool shown = pressed || ripple->property("active").toBool();
    QObject *highlight = m_highlights.value(ripple);
    if (!highlight) {
        if (!shown)
            return;
        highlight = makeHighlight(ripple);
        if (!highlight)
            return;
        m_highlights.insert(ripple, highlight);
    }
    highlight->setProperty("pressed", pressed);
    highlight->setProperty("color", ripple->property("color"));
    highlight->setProperty("visible", shown);
}

QObject *PlainStyle::makeHighlight(QQuickItem *ripple) {
    if (!m_highlightComponent) {
        QQmlEngine *engine = qmlEngine(ripple);
        if (!engine)
            engine = qmlEngine(m_scene);
        if (!engine)
            return nullptr;
        m_highlightComponent = new QQmlComponent(engine, this);
        m_highlightComponent->setData(highlightQml, QUrl());
        if (m_highlightComponent->isError())
            qCWarning(lcWindow) << "highlight:" << m_highlightComponent->errorString();
    }
    if (!m_highlightComponent->isReady())
        return nullptr;
    QObject *highlight = m_highlightComponent->createWithInitialProperties(
        {{QStringLiteral("ripple"), QVariant::fromValue(ripple)},
         {QStringLiteral("corner"), ripple->property("clipRadius")}});
    if (highlight)
        highlight->setParent(ripple); // goes with it
    return highlight;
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
