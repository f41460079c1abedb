// The preview's control bar, driving the real media backend on a clip made by ffmpeg.
#include "media_card/PlaybackControls.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Upper bound for every wait on the media backend or the loopback network.
constexpr int kMediaTimeout = 60'000;

// A twelve-second clip with a key frame every second, so seeks land where they are asked to.
struct Clip {
    QTemporaryDir dir;
    QByteArray content;
    LoopbackServer server{[this](const HttpRequest &request) {
        return LoopbackServer::fileReply(request, content, "video/mp4");
    }};
    Clip() {
        const QString file = dir.path() + QStringLiteral("/long.mp4");
        // A key frame interval of 10 frames at 10 frames per second gives one key frame each
        // second.
        content = makeTestClip(file, TestClip{.size = QStringLiteral("160x90"),
                                              .rate = 10,
                                              .seconds = 12,
                                              .toneHz = 330,
                                              .keyframeInterval = 10});
    }
};

// A player with the clip loaded and paused at its start, under a control bar.
struct Loaded {
    QMediaPlayer player;
    QAudioOutput audio;
    PlaybackControls controls;
    // The controls are attached before the source is set, so they follow the player from loading
    // onward; pause loads the media without playing it.
    explicit Loaded(const QString &url) {
        player.setAudioOutput(&audio);
        controls.setPlayer(&player);
        player.setSource(QUrl(url));
        player.pause();
    }
    // Allows 700 ms either way, since a seek can settle on a nearby key frame: for 5000 it accepts
    // 4301 to 5699.
    bool near(qint64 target) const { return std::abs(player.position() - target) < 700; }
};

} // namespace

class TestPlaybackControls : public QObject {
    Q_OBJECT
    std::unique_ptr<Clip> clip;

private slots:
    void initTestCase() { clip = std::make_unique<Clip>(); }

    // The rows pin the format: seconds are rounded down (999 gives 0:00, 5400 gives 0:05), minutes
    // are not padded, an hour field appears from 3600000 on, and a negative position shows 0:00.
    void timeText_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::addRow("start") << qint64(0) << "0:00";
        QTest::addRow("below a second") << qint64(999) << "0:00";
        QTest::addRow("seconds") << qint64(5'400) << "0:05";
        QTest::addRow("minutes") << qint64(65'000) << "1:05";
        QTest::addRow("ten minutes") << qint64(600'000) << "10:00";
        QTest::addRow("an hour") << qint64(3'600'000) << "1:00:00";
        QTest::addRow("hours") << qint64(37'325'000) << "10:22:05";
        QTest::addRow("unknown") << qint64(-1) << "0:00";
    }
    void timeText() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(playbackTime(ms), text);
    }

    void keysDriveThePlayer() {
        Loaded loaded(clip->server.url(QStringLiteral("/long.mp4")));
        PlaybackControls &controls = loaded.controls;
        // Taken together with the total text below, which rounds down, the duration must be at
        // least 12000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(controls.duration() > 11'000, true, kMediaTimeout);
        QCOMPARE(controls.totalText(), QStringLiteral("0:12"));
        // Key seeks are tried only once the player reports it can seek.
        QTRY_VERIFY_WITH_TIMEOUT(loaded.player.isSeekable(), kMediaTimeout);

        // Right and Left move by five seconds and stay inside the media.
        QVERIFY(controls.handleKey(Qt::Key_Right));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.near(5'000), kMediaTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(controls.elapsedText(), QStringLiteral("0:05"), kMediaTimeout);
        QVERIFY(controls.handleKey(Qt::Key_Right));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.near(10'000), kMediaTimeout);
        QVERIFY(controls.handleKey(Qt::Key_Left));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.near(5'000), kMediaTimeout);
        QVERIFY(controls.handleKey(Qt::Key_Left));
        QVERIFY(controls.handleKey(Qt::Key_Left));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.near(0), kMediaTimeout);
        QVERIFY(loaded.player.position() >= 0);

        // Previous goes back to the start.
        controls.seekTo(8'000);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.near(8'000), kMediaTimeout);
        controls.restart();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.near(0), kMediaTimeout);

        // Space plays and pauses.
        QVERIFY(controls.handleKey(Qt::Key_Space));
        QTRY_VERIFY_WITH_TIMEOUT(controls.playing(), kMediaTimeout);
        QVERIFY(controls.handleKey(Qt::Key_Space));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.player.playbackState(), QMediaPlayer::PausedState,
                                  kMediaTimeout);
        QVERIFY(!controls.playing());

        // M mutes and unmutes; raising the volume speaks again.
        QSignalSpy mutedSpy(&controls, &PlaybackControls::mutedChanged);
        QVERIFY(controls.handleKey(Qt::Key_M));
        QVERIFY(loaded.audio.isMuted());
        QVERIFY(controls.muted());
        QVERIFY(controls.handleKey(Qt::Key_M));
        QVERIFY(!controls.muted());
        QCOMPARE(mutedSpy.size(), 2);
        controls.setVolume(0.25f);
        QCOMPARE(loaded.audio.volume(), 0.25f);
        // Muted again here, the following setVolume(0.5) must unmute; a volume of 3.0 is then kept
        // at 1.0.
        controls.toggleMute();
        controls.setVolume(0.5f);
        QVERIFY(!controls.muted());
        controls.setVolume(3.0f);
        QCOMPARE(controls.volume(), 1.0f);

        // F toggles full screen; Escape leaves it, and is not used otherwise.
        QVERIFY(controls.handleKey(Qt::Key_F));
        QVERIFY(controls.fullScreen());
        QVERIFY(controls.handleKey(Qt::Key_Escape));
        QVERIFY(!controls.fullScreen());
        // handleKey returns false for keys it does not use: Escape when not in full screen, and A
        // at all.
        QVERIFY(!controls.handleKey(Qt::Key_Escape));
        QVERIFY(controls.handleKey(Qt::Key_F));
        QVERIFY(controls.handleKey(Qt::Key_F));
        QVERIFY(!controls.fullScreen());
        QVERIFY(!controls.handleKey(Qt::Key_A));
    }

    void barHidesWhilePlayingAndThePointerRests() {
        Loaded loaded(clip->server.url(QStringLiteral("/long.mp4")));
        PlaybackControls &controls = loaded.controls;
        // A short delay keeps the test from waiting out the usual hide delay.
        controls.setHideDelay(100);
        QVERIFY(controls.barVisible());
        loaded.player.play();
        QTRY_VERIFY_WITH_TIMEOUT(controls.playing(), kMediaTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(!controls.barVisible(), kMediaTimeout);

        // Pointer movement shows the bar at once and lets it hide again after the delay.
        controls.pointerMoved();
        QVERIFY(controls.barVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!controls.barVisible(), kMediaTimeout);

        // Paused, the bar shows and stays.
        controls.togglePlay();
        QTRY_VERIFY_WITH_TIMEOUT(!controls.playing(), kMediaTimeout);
        QVERIFY(controls.barVisible());
        // Waits five times the hide delay to show that a paused bar does not hide.
        QTest::qWait(500);
        QVERIFY(controls.barVisible());
    }

    // Neither player has a source; switching players must leave full screen and reset the playing
    // state and elapsed text.
    void anotherPlayerLeavesFullScreen() {
        QMediaPlayer first;
        QMediaPlayer second;
        PlaybackControls controls;
        controls.setPlayer(&first);
        controls.toggleFullScreen();
        QVERIFY(controls.fullScreen());
        controls.setPlayer(&second);
        QVERIFY(!controls.fullScreen());
        QVERIFY(!controls.playing());
        QCOMPARE(controls.elapsedText(), QStringLiteral("0:00"));
    }
};

// Runs without a GUI application: these tests drive the controls and player directly and open no
// window.
QTEST_GUILESS_MAIN(TestPlaybackControls)
#include "tst_playbackcontrols.moc"
