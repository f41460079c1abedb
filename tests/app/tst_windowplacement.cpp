// Where the main window opens, and that it opens where the user left it.
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using Saved = std::optional<QRect>;
Q_DECLARE_METATYPE(Saved)

class TestWindowPlacement : public QObject {
    Q_OBJECT
private:
    // Each test object gets a fresh temporary directory, removed with the object, so the settings
    // file below starts out absent on every run.
    QTemporaryDir dir;
    QString settingsFile() const { return dir.filePath(QStringLiteral("placement.conf")); }
    // Each call opens a new QSettings on the same INI file, so a second WindowPlacement reads from
    // disk what an earlier one wrote, not from a shared in-memory object.
    std::unique_ptr<QSettings> settings() const {
        return std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
    }

private slots:
    // The rows fix the rules of `place`, worked from the expected rectangles: a first run gets
    // 1100x820 centred, and a side that does not fit shrinks to the area less 32 pixels on each
    // edge.
    void place_data() {
        QTest::addColumn<Saved>("saved");
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<QRect>("expected");
        const QRect fullHd(0, 0, 1920, 1080);
        const QRect rightOfIt(1920, 0, 1920, 1080);

        // Centred: x = (1920 - 1100) / 2 = 410, y = (1080 - 820) / 2 = 130.
        QTest::addRow("first run: the preferred size, centred")
            << Saved() << QList{fullHd} << QRect(410, 130, 1100, 820);
        // The width fits, so x = (1280 - 1100) / 2 = 90; the height becomes 773 - 2 * 32 = 709 at
        // y = 27 + 32 = 59.
        QTest::addRow("first run on 1280x800 below a panel: shorter, margin kept")
            << Saved() << QList{QRect(0, 27, 1280, 773)} << QRect(90, 59, 1100, 709);
        QTest::addRow("first run on a small screen: both sides shrink")
            << Saved() << QList{QRect(0, 0, 800, 600)} << QRect(32, 32, 736, 536);
        // The first area counts as primary even though it lies right of the other: x = 1920 + 410
        // = 2330.
        QTest::addRow("first run: on the primary screen, listed first")
            << Saved() << QList{rightOfIt, fullHd} << QRect(2330, 130, 1100, 820);
        QTest::addRow("an empty saved geometry counts as none")
            << Saved(QRect()) << QList{fullHd} << QRect(410, 130, 1100, 820);

        QTest::addRow("saved on the screen: kept")
            << Saved(QRect(100, 80, 900, 700)) << QList{fullHd} << QRect(100, 80, 900, 700);
        QTest::addRow("saved on the second screen: kept there")
            << Saved(QRect(2000, 50, 900, 700)) << QList{fullHd, rightOfIt}
            << QRect(2000, 50, 900, 700);
        // The window shows 220 pixels on the left screen (1700 to 1920) and 680 on the right, so
        // it moves to the right screen's left edge at x = 1920.
        QTest::addRow("saved across two screens: moved onto the one showing most")
            << Saved(QRect(1700, 100, 900, 700)) << QList{fullHd, rightOfIt}
            << QRect(1920, 100, 900, 700);
        // Its right edge, 1500 + 900 = 2400, passes 1920, so x becomes 1920 - 900 = 1020; y is
        // untouched.
        QTest::addRow("saved hanging off the right edge: moved in")
            << Saved(QRect(1500, 200, 900, 700)) << QList{fullHd} << QRect(1020, 200, 900, 700);
        QTest::addRow("saved above the top: moved down")
            << Saved(QRect(300, -200, 900, 700)) << QList{fullHd} << QRect(300, 0, 900, 700);
        QTest::addRow("saved larger than the screen is now: shrunk to it")
            << Saved(QRect(-50, 10, 2500, 1400)) << QList{fullHd} << fullHd;
        // The saved rectangle does not meet the one remaining area at all, so it is dropped rather
        // than moved in.
        QTest::addRow("saved on a screen that is gone: placed as on a first run")
            << Saved(QRect(2000, 50, 900, 700)) << QList{fullHd} << QRect(410, 130, 1100, 820);
    }
    void place() {
        QFETCH(Saved, saved);
        QFETCH(QList<QRect>, areas);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::place(saved, areas), expected);
    }

    void opensWhereTheUserLeftIt_data() {
        QTest::addColumn<bool>("maximized");
        QTest::addRow("normal") << false;
        QTest::addRow("maximized") << true;
    }
    void opensWhereTheUserLeftIt() {
        QFETCH(bool, maximized);
        // Removing the file makes the first WindowPlacement start with nothing saved.
        QFile::remove(settingsFile());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect moved(screen.x() + 40, screen.y() + 30, screen.width() / 2,
                          screen.height() / 2);
        {
            // The block ends the first placement, window and QSettings before `next` is built, and
            // destroying the QSettings writes its pending changes to the file that `next` reads.
            WindowPlacement placement(settings());
            QWindow window;
            window.setGeometry(placement.geometry());
            placement.setWindow(&window);
            window.show();
            QCOMPARE(window.windowStates(), Qt::WindowNoState);
            // Window geometry changes are applied asynchronously by the platform, so the test
            // waits for the width to be reported before maximizing.
            QSignalSpy resized(&window, &QWindow::widthChanged);
            window.setGeometry(moved);
            QTRY_VERIFY(!resized.isEmpty());
            if (maximized) {
                window.showMaximized();
                QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
            }
            window.close();
        }
        WindowPlacement next(settings());
        // A maximized window comes back maximized, and returns to its earlier place.
        QCOMPARE(next.geometry(), moved);
        QWindow window;
        window.setGeometry(next.geometry());
        next.setWindow(&window);
        window.setVisible(true); // as the QML window does
        // The window itself was only given a geometry, so a maximized state here has to come from
        // `next` once the window is attached and shown.
        QCOMPARE(window.windowStates().testFlag(Qt::WindowMaximized), maximized);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
