// A playing preview keeps the display awake (through a screen saver on the test's own session
// bus) and pauses when the application goes to the background.
#include "media_card/PreviewPlayer.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTest>

namespace {

constexpr int kMediaTimeout = 60'000;

// Plays the desktop's screen saver on the test's own bus and records what it is asked.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList inhibitors; // "application: reason"
    QList<uint> held;
    QList<uint> released;

public slots:
    uint Inhibit(const QString &application, const QString &reason) {
        inhibitors << application + QStringLiteral(": ") + reason;
        held << ++m_next;
        return m_next;
    }
    void UnInhibit(uint cookie) {
        released << cookie;
        held.removeAll(cookie);
    }

private:
    uint m_next = 40;
};

} // namespace

class TestForegroundPlayback : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray clip;
    std::unique_ptr<LoopbackServer> server;
    FakeScreenSaver screenSaver;

private slots:
    void initTestCase() {
        // The test runs on a session bus of its own (dbus-run-session).
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "no session bus");
        QDBusConnection service =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("saver"));
        QVERIFY(service.isConnected());
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        const QString file = dir.path() + QStringLiteral("/clip.mp4");
        clip = makeTestClip(file,
                            TestClip{.size = QStringLiteral("160x90"), .rate = 10, .seconds = 20});
        server = std::make_unique<LoopbackServer>([this](const HttpRequest &request) {
            return LoopbackServer::fileReply(request, clip, "video/mp4");
        });
    }

    void displayStaysAwakeWhilePlaying() {
        screenSaver.inhibitors.clear();
        screenSaver.released.clear();
        {
            PreviewPlayer preview;
            preview.setInputs(QString(), server->url(QStringLiteral("/clip.mp4")));
            await(preview.startPreview());
            QVERIFY(preview.showingVideo());
            QTRY_COMPARE_WITH_TIMEOUT(screenSaver.held.size(), 1, kMediaTimeout);
            QCOMPARE(
                screenSaver.inhibitors,
                QStringList{QStringLiteral("tst_foregroundplayback: Playing a video preview")});

            preview.player()->pause();
            QTRY_COMPARE_WITH_TIMEOUT(screenSaver.released.size(), 1, kMediaTimeout);
            QVERIFY(screenSaver.held.isEmpty());

            preview.player()->play();
            QTRY_COMPARE_WITH_TIMEOUT(screenSaver.held.size(), 1, kMediaTimeout);
        }
        // Released with the preview, while still playing.
        QTRY_VERIFY_WITH_TIMEOUT(screenSaver.held.isEmpty(), kMediaTimeout);
        QCOMPARE(screenSaver.released.size(), 2);
    }

    void backgroundPausesAndDoesNotResume() {
        PreviewPlayer preview;
        preview.setInputs(QString(), server->url(QStringLiteral("/clip.mp4")));
        await(preview.startPreview());
        QTRY_COMPARE_WITH_TIMEOUT(preview.player()->playbackState(), QMediaPlayer::PlayingState,
                                  kMediaTimeout);

        // The offscreen platform has no other application to switch to: tell the app, as the
        // desktop does, that it went to the background.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QTRY_COMPARE_WITH_TIMEOUT(preview.player()->playbackState(), QMediaPlayer::PausedState,
                                  kMediaTimeout);
        QVERIFY(preview.showingVideo());

        // Back in front, it stays paused until the user plays it.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(200);
        QCOMPARE(preview.player()->playbackState(), QMediaPlayer::PausedState);
        QVERIFY(preview.showingVideo());

        // Hidden while paused, it stays paused; played again, it plays.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        preview.player()->play();
        QTRY_COMPARE_WITH_TIMEOUT(preview.player()->playbackState(), QMediaPlayer::PlayingState,
                                  kMediaTimeout);
    }
};

QTEST_MAIN(TestForegroundPlayback)
#include "tst_foregroundplayback.moc"
