#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;
class QQuickItem;

// Draws a window's Material controls without the style's effects, for Qt Quick's software
// renderer, which cannot draw those effects in place:
// - hover, focus and press highlights: the style's ripple is drawn by the renderer at the
//   window's (or a popup's) top-left corner instead of over its control, so it draws nothing
//   here and a plain rounded rectangle over the control takes its place, with the same colour
//   and shape (a circle for round tool buttons, check boxes and switches);
// - elevation shadows: they are shader effects, which that renderer leaves out together with
//   the item they shade (a raised button's fill, a popup's background, a switch's handle), so
//   the shaded item is drawn flat instead.
//
// It follows the window as it changes: items added anywhere later (list rows, pages, popups as
// they open) are seen when they arrive.
class PlainStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The window drawn plainly, or null to leave the style's effects alone.
    Q_PROPERTY(QQuickWindow *scene READ scene WRITE setScene NOTIFY sceneChanged)
public:
    using QObject::QObject;
    ~PlainStyle() override;

    QQuickWindow *scene() const { return m_scene; }
    void setScene(QQuickWindow *scene);

signals:
    void sceneChanged();

private slots:
    void controlStateChanged();

private:
    void visit(QQuickItem *item);
    void childrenChanged();
    void visitNewChildren();
    void replaceRipple(QQuickItem *ripple);
    void showHighlight(QQuickItem *ripple);
    QObject *makeHighlight(QQuickItem *ripple);
    void flattenLater(QQuickItem *shadow);
    void forget();

    QPointer<QQuickWindow> m_scene;
    // Items seen so far; each tells of its new children.
    QSet<QObject *> m_seen;
    // Items with new children, looked at once the event loop is back: a child may be added
    // while it is still being made (the web view does so), when it cannot be asked its type.
    QList<QPointer<QQuickItem>> m_grown;
    // The ripples of each control, and the highlight of each ripple that has shown one (made
    // when it is first shown: most controls are never hovered).
    QMultiHash<QObject *, QPointer<QQuickItem>> m_ripples;
    QHash<QObject *, QObject *> m_highlights;
    QQmlComponent *m_highlightComponent = nullptr;
};
