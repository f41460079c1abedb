#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QSettings;

// Where the main window opens: where the user left it last time, when that place is still on a
// screen, else the preferred size shrunk to fit the primary screen. The window binds its
// geometry to `geometry` and gives itself as `window`; from then on this object maximizes it
// again when it was left maximized and saves its geometry and state whenever it is hidden.
class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QRect geometry READ geometry CONSTANT)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static constexpr QSize preferredSize{1100, 820};
    // Kept free around a first window, so that its frame and title bar fit too.
    static constexpr int screenMargin = 32;

    // Reads the saved placement from the app's preferences.
    explicit WindowPlacement(QObject *parent = nullptr);
    // Reads the saved placement from `settings` and places it on the current screens.
    explicit WindowPlacement(std::unique_ptr<QSettings> settings, QObject *parent = nullptr);
    ~WindowPlacement() override;

    // The geometry for a window given the saved one and the screens' available areas, the
    // primary screen's first. A saved geometry keeps its place on the screen that shows most of
    // it, moved and shrunk until it lies inside; one that no screen shows any more is dropped.
    static QRect place(const std::optional<QRect> &saved, const QList<QRect> &areas);

    // Where the window opens.
    QRect geometry() const { return m_initialGeometry; }

    QWindow *window() const { return m_window; }
    // Takes the window to place, once, before it is shown.
    void setWindow(QWindow *window);

signals:
    void windowChanged();

private:
    void follow();
    void save();

    std::unique_ptr<QSettings> m_settings;
    QPointer<QWindow> m_window;
    QRect m_initialGeometry;
    // The window's geometry when last neither maximized nor minimized, and its state now.
    QRect m_normalGeometry;
    bool m_maximized = false;
};
