// The preview player with the real media backend, on clips made by ffmpeg and served on loopback.
#include "download_page/DownloadForm.h"
#include "media_card/PreviewPlayer.h"

#include "LoopbackServer.h"
#include "TestSupport.h"
#include "base/Failure.h"
#include "page_services/StatusLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

constexpr int kPlayTimeout = 60'000;

// A three-second clip with sound, made once, with its index first so it streams at once.
class Clips {
public:
    static Clips &instance() {
        static Clips clips;
        return clips;
    }
    QString clip() const { return server.url(QStringLiteral("/clip.mp4")); }
    QString webm() const { return server.url(QStringLiteral("/clip.webm")); }
    QString playlist() const { return server.url(QStringLiteral("/hls/clip.m3u8")); }
    QString missing() const { return server.url(QStringLiteral("/missing.mp4")); }
    QString silent() const { return server.url(QStringLiteral("/silent.mp4")); }
    QString thumbnail() const { return server.url(QStringLiteral("/thumb.jpg")); }

private:
    Clips() {
        const QString file = dir.path() + QStringLiteral("/clip.mp4");
        content = makeTestClip(file);
        const QString webmFile = dir.path() + QStringLiteral("/clip.webm");
        webmContent = makeTestClip(webmFile, TestClip{.size = QStringLiteral("160x90"),
                                                      .rate = 10,
                                                      .seconds = 2,
                                                      .sampleRate = 48000,
                                                      .webm = true});
        // The same clip as a streamed playlist of one-second segments.
        QDir(dir.path()).mkdir(QStringLiteral("hls"));
        runCommand(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                    QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-c"),
                    QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("hls"),
                    QStringLiteral("-hls_time"), QStringLiteral("1"),
                    QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"),
                    dir.path() + QStringLiteral("/hls/clip.m3u8")});
    }
    HttpReply answer(const HttpRequest &request) {
        if (request.path == "/clip.mp4")
            return LoopbackServer::fileReply(request, content, "video/mp4");
        if (request.path == "/clip.webm")
            return LoopbackServer::fileReply(request, webmContent, "video/webm");
        if (request.path.startsWith("/hls/")) {
            QFile file(dir.path() + QString::fromUtf8(request.path));
            if (file.open(QIODevice::ReadOnly))
                return LoopbackServer::fileReply(request, file.readAll(),
                                                 request.path.endsWith(".m3u8")
                                                     ? "application/vnd.apple.mpegurl"
                                                     : "video/mp2t");
        }
        if (request.path == "/silent.mp4") {
            HttpReply reply;
            reply.hang = true;
            return reply;
        }
        return HttpReply::text(404, "not here");
    }
    QTemporaryDir dir;
    QByteArray content;
    QByteArray webmContent;

public:
    LoopbackServer server{[this](const HttpRequest &request) { return answer(request); }};
};

// Records the start times of the frames the player hands to its video output.
struct FrameLog {
    QVideoSink sink;
    QList<qint64> starts;
    FrameLog() {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                         [this](const QVideoFrame &frame) {
                             if (frame.isValid())
                                 starts << frame.startTime();
                         });
    }
};

QCoro::Task<QString> failingResolver() {
    throw Failure(QStringLiteral("the page went away"));
    co_return QString();
}

int opened(const QSignalSpy &sources) {
    int count = 0;
    for (const QList<QVariant> &arguments : sources)
        count += arguments.first().toUrl().isEmpty() ? 0 : 1;
    return count;
}

} // namespace

class TestPreviewPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Clips::instance(); }

    void playsToTheEndAndAgainFromTheStart() {
        PreviewPlayer preview;
        FrameLog frames;
        preview.setVideoOutput(&frames.sink);
        preview.setInputs(Clips::instance().thumbnail(), Clips::instance().clip());
        QCOMPARE(preview.thumbnailUrl(), Clips::instance().thumbnail());

        QSignalSpy starting(&preview, &PreviewPlayer::startingChanged);
        await(preview.startPreview());
        QCOMPARE(starting.size(), 2); // on while opening, off once it plays
        QVERIFY(preview.showingVideo());
        QVERIFY(!preview.starting());
        QCOMPARE(preview.previewError(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!frames.starts.isEmpty(), kPlayTimeout);
        QCOMPARE(preview.player()->playbackState(), QMediaPlayer::PlayingState);

        // The end of the media brings the still image back.
        QTRY_VERIFY_WITH_TIMEOUT(!preview.showingVideo(), kPlayTimeout);
        QVERIFY(!preview.starting());
        QCOMPARE(preview.previewError(), QString());
        QCOMPARE(preview.player()->playbackState(), QMediaPlayer::StoppedState);
        QVERIFY(frames.starts.last() > 2'000'000);

        // Play again: the stream starts over from its first second.
        frames.starts.clear();
        await(preview.startPreview());
        QVERIFY(preview.showingVideo());
        QTRY_VERIFY_WITH_TIMEOUT(!frames.starts.isEmpty(), kPlayTimeout);
        QVERIFY2(frames.starts.first() < 1'000'000,
                 qPrintable(QString::number(frames.starts.first())));
        QTRY_VERIFY_WITH_TIMEOUT(!preview.showingVideo(), kPlayTimeout);
    }

    // The formats that sites offer as previews: H.264 with AAC in MP4, VP9 with Opus in WebM,
    // and streamed playlists where a site has no single file.
    void playsPreviewFormats_data() {
        QTest::addColumn<QString>("address");
        QTest::addRow("H.264 and AAC in MP4") << Clips::instance().clip();
        QTest::addRow("VP9 and Opus in WebM") << Clips::instance().webm();
        QTest::addRow("H.264 and AAC in an HLS playlist") << Clips::instance().playlist();
    }
    void playsPreviewFormats() {
        QFETCH(QString, address);
        PreviewPlayer preview;
        FrameLog frames;
        preview.setVideoOutput(&frames.sink);
        preview.setInputs(QString(), address);
        await(preview.startPreview());
        QCOMPARE(preview.previewError(), QString());
        QVERIFY(preview.showingVideo());
        QTRY_VERIFY_WITH_TIMEOUT(!frames.starts.isEmpty(), kPlayTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(preview.player()->hasAudio(), kPlayTimeout);
    }

    // A paused video still answers the user: a seek shows the frame it lands on, and a new
    // output (full screen opened or closed) shows the paused frame at once, not black.
    void pausedVideoShowsItsFrame() {
        PreviewPlayer preview;
        FrameLog card;
        preview.setVideoOutput(&card.sink);
        preview.setInputs(QString(), Clips::instance().clip());
        await(preview.startPreview());
        QTRY_VERIFY_WITH_TIMEOUT(!card.starts.isEmpty(), kPlayTimeout);
        preview.player()->pause();
        QTRY_COMPARE(preview.player()->playbackState(), QMediaPlayer::PausedState);

        card.starts.clear();
        // On a busy machine the backend can drop a seek made while it still settles into the
        // pause; a user would seek again, and so does the test, within the usual limit.
        const auto landed = [&card] {
            return !card.starts.isEmpty() && card.starts.last() >= 1'900'000;
        };
        QElapsedTimer seeking;
        seeking.start();
        bool seen = false;
        while (!seen && seeking.elapsed() < kPlayTimeout) {
            preview.player()->setPosition(2'000);
            seen = QTest::qWaitFor(landed, 5'000);
        }
        QVERIFY(seen);
        QCOMPARE(preview.player()->playbackState(), QMediaPlayer::PausedState);

        FrameLog full;
        preview.setVideoOutput(&full.sink);
        QTRY_VERIFY_WITH_TIMEOUT(!full.starts.isEmpty(), kPlayTimeout);
        QVERIFY2(full.starts.last() >= 1'900'000, qPrintable(QString::number(full.starts.last())));
        card.starts.clear();
        preview.setVideoOutput(&card.sink);
        QTRY_VERIFY_WITH_TIMEOUT(!card.starts.isEmpty(), kPlayTimeout);
        QVERIFY(card.starts.last() >= 1'900'000);
        QCOMPARE(preview.player()->playbackState(), QMediaPlayer::PausedState);
    }

    void failedStartShowsTheCaption_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("resolverFails");
        QTest::addColumn<int>("limitMs");
        QTest::addRow("no preview address") << QString() << false << 60'000;
        QTest::addRow("address answers 404") << Clips::instance().missing() << false << 60'000;
        QTest::addRow("nothing listens")
            << QStringLiteral("http://127.0.0.1:9/clip.mp4") << false << 60'000;
        QTest::addRow("resolver fails") << Clips::instance().clip() << true << 60'000;
        QTest::addRow("stream never answers") << Clips::instance().silent() << false << 1'000;
    }
    void failedStartShowsTheCaption() {
        QFETCH(QString, address);
        QFETCH(bool, resolverFails);
        QFETCH(int, limitMs);
        PreviewPlayer preview{std::chrono::milliseconds(limitMs)};
        PreviewPlayer::Resolver resolver;
        if (resolverFails)
            resolver = failingResolver;
        preview.setInputs(Clips::instance().thumbnail(), address, resolver);
        QSignalSpy errors(&preview, &PreviewPlayer::previewErrorChanged);
        auto start = preview.startPreview();
        await(std::move(start));
        QVERIFY(!preview.showingVideo());
        QVERIFY(!preview.starting());
        QCOMPARE(preview.previewError(), QStringLiteral("Preview failed"));
        QCOMPARE(errors.size(), 1);

        // A new try clears the caption while it runs, and shows it again when it fails.
        QSignalSpy startingSpy(&preview, &PreviewPlayer::startingChanged);
        connect(&preview, &PreviewPlayer::startingChanged, &preview, [&] {
            if (preview.starting())
                QCOMPARE(preview.previewError(), QString());
        });
        await(preview.startPreview());
        QCOMPARE(startingSpy.size(), 2);
        QCOMPARE(preview.previewError(), QStringLiteral("Preview failed"));
    }

    void secondTapWhileStartingOpensOneStream() {
        PreviewPlayer preview;
        preview.setInputs(QString(), Clips::instance().clip());
        QSignalSpy sources(preview.player(), &QMediaPlayer::sourceChanged);
        preview.play();
        QVERIFY(preview.starting());
        preview.play();
        await(preview.startPreview()); // a third press while starting returns at once
        QVERIFY(preview.starting());
        QTRY_VERIFY_WITH_TIMEOUT(preview.showingVideo(), kPlayTimeout);
        QCOMPARE(opened(sources), 1);
        QCOMPARE(preview.previewError(), QString());
    }

    void newInputsStopPlaybackAndClearTheCaption() {
        PreviewPlayer preview;
        preview.setInputs(QStringLiteral("http://127.0.0.1:9/a.jpg"), QString());
        await(preview.startPreview());
        QCOMPARE(preview.previewError(), QStringLiteral("Preview failed"));

        // The same inputs again change nothing.
        preview.setInputs(QStringLiteral("http://127.0.0.1:9/a.jpg"), QString());
        QCOMPARE(preview.previewError(), QStringLiteral("Preview failed"));

        // A new preview address for the same page: caption gone.
        preview.setInputs(QStringLiteral("http://127.0.0.1:9/a.jpg"), Clips::instance().clip());
        QCOMPARE(preview.previewError(), QString());

        await(preview.startPreview());
        QVERIFY(preview.showingVideo());
        QSignalSpy thumbnails(&preview, &PreviewPlayer::thumbnailUrlChanged);
        preview.setInputs(Clips::instance().thumbnail(), Clips::instance().clip());
        QCOMPARE(thumbnails.size(), 1);
        QVERIFY(!preview.showingVideo());
        QVERIFY(!preview.starting());
        QCOMPARE(preview.player()->playbackState(), QMediaPlayer::StoppedState);
    }

    void newInputsWhileStartingLeaveTheStillImage() {
        PreviewPlayer preview;
        preview.setInputs(QString(), Clips::instance().clip());
        QSignalSpy shown(&preview, &PreviewPlayer::showingVideoChanged);
        preview.play();
        QVERIFY(preview.starting());
        preview.setInputs(QString(), Clips::instance().missing());
        QVERIFY(!preview.starting());
        // The stream is let go, not rewound while its request is on the way.
        QVERIFY(preview.player()->source().isEmpty());
        // The abandoned start ends without showing video or a caption.
        QTest::qWait(0);
        QVERIFY(shown.isEmpty());
        QCOMPARE(preview.previewError(), QString());
        await(preview.startPreview());
        QCOMPARE(preview.previewError(), QStringLiteral("Preview failed"));
        QVERIFY(shown.isEmpty());
    }

    void inputsChangedWhileTheStreamOpensAgainAndAgain() {
        // A stream dropped while its request is on the way, and the next one opened at once,
        // many times over: each start ends in its own outcome and the player never crashes.
        for (int i = 0; i < 6; ++i) {
            PreviewPlayer preview;
            preview.setInputs(QString(), Clips::instance().clip());
            preview.play();
            QTest::qWait(i % 3);
            preview.setInputs(QString(), Clips::instance().missing());
            QTest::qWait(0);
            await(preview.startPreview());
            QCOMPARE(preview.previewError(), QStringLiteral("Preview failed"));
            QVERIFY(!preview.showingVideo());
        }
    }

    void anotherPageGetsANewPlayerAndTheOldOneIsReleased() {
        StatusLine status{QString()};
        DownloadForm form{nullptr, &status};
        QCOMPARE(form.preview(), nullptr);
        MediaInfo info;
        info.url = QStringLiteral("https://media.example.com/watch/1");
        info.thumbnail = Clips::instance().thumbnail();
        info.previewUrl = Clips::instance().clip();
        form.showMedia(info);
        QPointer<PreviewPlayer> first = form.preview();
        QVERIFY(first);
        await(first->startPreview());
        QVERIFY(first->showingVideo());
        QPointer<QMediaPlayer> firstPlayer = first->player();

        // Analysing the same page again keeps the player and stops it.
        QSignalSpy previews(&form, &DownloadForm::previewChanged);
        info.previewUrl = Clips::instance().missing();
        form.showMedia(info);
        QCOMPARE(form.preview(), first.data());
        QVERIFY(previews.isEmpty());
        QVERIFY(!first->showingVideo());
        // The player asks the form for the page's current address.
        await(first->startPreview());
        QCOMPARE(first->previewError(), QStringLiteral("Preview failed"));

        // Another page: a fresh player; the old one and its media player go.
        info.url = QStringLiteral("https://media.example.com/watch/2");
        info.previewUrl = Clips::instance().clip();
        form.showMedia(info);
        QCOMPARE(previews.size(), 1);
        QVERIFY(form.preview() != first.data());
        QCOMPARE(form.preview()->previewError(), QString());
        QTRY_VERIFY(!first);
        QVERIFY(!firstPlayer);
        QCOMPARE(form.findChildren<PreviewPlayer *>().size(), 1);
        QCOMPARE(form.findChildren<QMediaPlayer *>().size(), 1);
    }

    void releasedWhileStartingEndsQuietly() {
        auto *preview = new PreviewPlayer;
        preview->setInputs(QString(), Clips::instance().clip());
        bool ended = false;
        auto watch = [](QCoro::Task<> start, bool &done) -> QCoro::Task<> {
            co_await std::move(start);
            done = true;
        };
        auto watcher = watch(preview->startPreview(), ended);
        QVERIFY(preview->starting());
        delete preview;
        QTRY_VERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(TestPreviewPlayer)
#include "tst_previewplayer.moc"
