/*
 * Chooses the main window's opening rectangle from the saved settings and the screens' available
 * areas, then tracks the window so it can save its placement. The constructor reads the saved
 * geometry and maximized flag and runs place() on them. setWindow() takes effect once and connects
 * the window's position, size and state signals to follow(), which keeps the last normal geometry
 * and the maximized flag up to date. When the window is hidden, save() refreshes both once more,
 * writes them back and syncs the settings.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace {

const QString geometryKey = QStringLiteral("window/geometry");
const QString maximizedKey = QStringLiteral("window/maximized");

QRect centredIn(const QRect &area, const QSize &size) {
    QRect rect(QPoint(), size);
    rect.moveCenter(area.center());
    return rect;
}

// Shrinks `rect` to fit `area` and moves it, as little as needed, to lie inside it.
QRect keptInside(QRect rect, const QRect &area) {
    // Shrinking comes first so that each clamp's upper bound is never below its lower one; right()
    // is left + width - 1, hence the +1. Example: in an area 1920 wide at x 0, a 400-wide rect at
    // x 1800 moves to x 1520.
    rect.setSize(rect.size().boundedTo(area.size()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

QList<QRect> availableAreas() {
    QList<QRect> areas;
    // The primary screen's area goes first, because place() falls back to the first area.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    }
    return areas;
}

} // namespace

WindowPlacement::WindowPlacement(std::unique_ptr<QSettings> settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings)) {
    std::optional<QRect> saved;
    if (m_settings->contains(geometryKey))
        saved = m_settings->value(geometryKey).toRect();
    m_initialGeometry = place(saved, availableAreas());
    m_normalGeometry = m_initialGeometry;
    m_maximized = m_settings->value(maximizedKey, false).toBool();
}

WindowPlacement::WindowPlacement(QObject *parent)
    : WindowPlacement(
          std::make_unique<QSettings>(QStringLiteral("Vidlark"), QStringLiteral("Vidlark")),
          parent) {}

WindowPlacement::~WindowPlacement() = default;

QRect WindowPlacement::place(const std::optional<QRect> &saved, const QList<QRect> &areas) {
    // With no screens known, the window gets the preferred size at the origin.
    if (areas.isEmpty())
        return QRect(QPoint(), preferredSize);
    if (saved && saved->isValid()) {
        const QRect *best = nullptr;
        // Picks the area that shows the largest part of the saved rect; qint64 keeps width times
        // height from overflowing int. If no area shows any of it, best stays null and the code
        // falls through to the centred default.
        qint64 bestShown = 0;
        for (const QRect &area : areas) {
            const QRect shown = area.intersected(*saved);
            const qint64 shownArea = qint64(shown.width()) * shown.height();
            if (shownArea > bestShown) {
                best = &area;
                bestShown = shownArea;
            }
        }
        if (best)
            return keptInside(*saved, *best);
    }
    const QRect &primary = areas.first();
    // Example: a 1280x800 primary area leaves 1216x736 of room, so the window opens at 1100x736,
    // centred. expandedTo keeps the size at least 1x1 when the screen is smaller than the margins.
    const QSize room =
        primary.size().shrunkBy(QMargins(screenMargin, screenMargin, screenMargin, screenMargin));
    return centredIn(primary, preferredSize.boundedTo(room.expandedTo(QSize(1, 1))));
}

void WindowPlacement::setWindow(QWindow *window) {
    // Ignores a null window and any second window, so the first window stays the one placed and
    // connected.
    if (!window || m_window)
        return;
    m_window = window;
    // The window is maximized again before it is shown, and its initial geometry stays the normal
    // one it returns to.
    if (m_maximized)
        window->setWindowStates(window->windowStates() | Qt::WindowMaximized);
    connect(window, &QWindow::xChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::yChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::widthChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::heightChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::windowStateChanged, this, &WindowPlacement::follow);
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            save();
    });
    emit windowChanged();
}

void WindowPlacement::follow() {
    if (!m_window)
        return;
    const Qt::WindowStates states = m_window->windowStates();
    if (states & Qt::WindowMinimized)
        return;
    // Full screen counts as maximized for saving.
    m_maximized = states & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // A maximized window's geometry is the screen's: keep the one it returns to.
    if (states == Qt::WindowNoState)
        m_normalGeometry = m_window->geometry();
}

void WindowPlacement::save() {
    // follow() runs first, so a change the signals have not reported yet is still saved; sync()
    // writes the values out now rather than later.
    follow();
    m_settings->setValue(geometryKey, m_normalGeometry);
    m_settings->setValue(maximizedKey, m_maximized);
    m_settings->sync();
}
