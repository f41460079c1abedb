/*
 * Tests the media analyser: the command lines it runs, the order in which it retries with browser
 * cookies, and how it reads or rejects the engine's JSON answer. It also tests how list links are
 * recognised and read flat, and which subtitle languages are reported. Fake engine scripts record
 * every call and the browser each call was given, so tests compare those records. Other tests run
 * the system engine against loopback media servers. Failures are compared as strings of the form
 * "TypeName: message".
 */
#include "engine/MediaAnalyser.h"

#include "FakeEngine.h"
#include "Fixtures.h"

#include <QDir>
#include <QTest>

namespace {

// An analyser whose program is the given fake script.
struct FakeSetup {
    // Held for as long as the analyser lives.
    BrowserProfiles browsers;
    QTemporaryDir dir;
    // dir is declared before program, so its path exists when program is initialised, and program
    // before analyser for the same reason.
    const QString program = dir.path() + QStringLiteral("/yt-dlp");
    MediaAnalyser analyser{program};
    // The script is written after the analyser is built, which is early enough because analyze has
    // not run yet.
    explicit FakeSetup(const QByteArray &body) { writeScript(program, fakeEngineScript(body)); }
};

// Writes a Firefox cookie database holding one cookie for the host, as the browser keeps it
// (made with Python's sqlite3, which the engine needs anyway).
void writeFirefoxCookie(const QString &file, const QByteArray &host, const QByteArray &name,
                        const QByteArray &value) {
    // Creates a moz_cookies table with one cookie that expires one day (86400 seconds) after now.
    // The access and creation times are in microseconds (now * 1000000). The arguments are the
    // file, host, name and value, in the order passed below.
    const QString script = QStringLiteral(R"(import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL '
           'DEFAULT "", name TEXT, value TEXT, host TEXT, path TEXT, expiry INTEGER, '
           'lastAccessed INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, '
           'inBrowserElement INTEGER DEFAULT 0, sameSite INTEGER DEFAULT 0, '
           'rawSameSite INTEGER DEFAULT 0, schemeMap INTEGER DEFAULT 0)')
now = int(time.time())
db.execute('INSERT INTO moz_cookies (name, value, host, path, expiry, lastAccessed, '
           'creationTime, isSecure, isHttpOnly) VALUES (?, ?, ?, "/", ?, ?, ?, 0, 0)',
           (sys.argv[3], sys.argv[4], sys.argv[2], now + 86400, now * 1000000, now * 1000000))
db.commit()
)");
    runCommand(QStringLiteral("python3"),
               {QStringLiteral("-c"), script, file, QString::fromLatin1(host),
                QString::fromLatin1(name), QString::fromLatin1(value)});
}

// Collects the option labels in order, so a whole option list can be compared at once.
QStringList labels(const MediaInfo &info) {
    QStringList list;
    for (const QualityOption &option : info.options)
        list << option.label;
    return list;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    // The HLS master lists two video variants and one audio stream. The analyser offers the best
    // pair, each variant with audio, the audio stream and an audio-only choice.
    void realEngineAnalysesLoopbackMedia() {
        const MediaAnalyser analyser(systemEngine());
        MediaServer &media = MediaServer::instance();

        const MediaInfo hls = await(analyser.analyze(media.hlsMasterUrl()));
        QCOMPARE(hls.url, media.hlsMasterUrl());
        QCOMPARE(hls.title, QStringLiteral("master"));
        QCOMPARE(labels(hls), (QStringList{"Best video + audio", "640x360 MP4 H264 + audio 766k",
                                           "320x180 MP4 H264 + audio 381k", "Audio MP4 AAC 106k",
                                           "Audio only"}));
        // A combined option's selector joins a video and an audio format id with "+".
        QCOMPARE(hls.options.at(1).selector, QStringLiteral("765+105"));
        QCOMPARE(hls.options.at(1).height, 360);
        // No stream has picture and sound together: nothing to preview.
        QCOMPARE(hls.previewUrl, QString());

        const MediaInfo plain = await(analyser.analyze(media.plainMp4Url()));
        QCOMPARE(plain.title, QStringLiteral("plain"));
        QCOMPARE(plain.options.first().label, QStringLiteral("Best video + audio"));
    }

    // A success on the first, anonymous try makes exactly one call. The "--" keeps a link that
    // starts with "-" from being read as an option.
    void anonymousSuccessRunsOnceWithTheDesignedCommandLine() {
        FakeSetup setup(R"(echo '{"title":"T","webpage_url":"https:\/\/x.com\/v"}')");
        const MediaInfo info = await(setup.analyser.analyze(QStringLiteral("-x.com/v")));
        QCOMPARE(info.title, QStringLiteral("T"));
        QCOMPARE(fakeEngineCalls(setup.program),
                 (QList<QStringList>{{"--dump-single-json", "--skip-download", "--no-warnings",
                                      "--no-playlist", "--", "-x.com/v"}}));
    }

    // The place of ffmpeg comes among the fixed options, before any cookie options; "--" stays
    // right before the link.
    void ffmpegLocationComesBeforeTheCookies() {
        // Two calls are expected: the anonymous try fails with an age sign-in error, and the try
        // with chrome succeeds.
        BrowserProfiles browsers;
        QTemporaryDir dir;
        const QString program = dir.path() + QStringLiteral("/yt-dlp");
        writeScript(program,
                    fakeEngineScript(R"([ "$browser" = chrome ] && { echo '{"title":"T"}'; exit 0; }
echo 'ERROR: Sign in to confirm your age' >&2; exit 1)"));
        const MediaAnalyser analyser(program, QString(), QStringLiteral("/opt/ffmpeg/bin"));
        QCOMPARE(await(analyser.analyze(QStringLiteral("https://x.com/v"))).title,
                 QStringLiteral("T"));
        QCOMPARE(fakeEngineCalls(program),
                 (QList<QStringList>{
                     {"--dump-single-json", "--skip-download", "--no-warnings", "--no-playlist",
                      "--ffmpeg-location", "/opt/ffmpeg/bin", "--", "https://x.com/v"},
                     {"--dump-single-json", "--skip-download", "--no-warnings", "--no-playlist",
                      "--ffmpeg-location", "/opt/ffmpeg/bin", "--cookies-from-browser", "chrome",
                      "--", "https://x.com/v"}}));
        // The static builder puts the ffmpeg place first, then the extra cookie arguments, then
        // the browser, then "--" and the link.
        QCOMPARE(MediaAnalyser::commandLine(
                     BrowserSession{QStringLiteral("firefox"), {}}, QStringLiteral("-x.com/v"),
                     {QStringLiteral("--cookies"), QStringLiteral("/c")}, QStringLiteral("/ff")),
                 (QStringList{"--dump-single-json", "--skip-download", "--no-warnings",
                              "--no-playlist", "--ffmpeg-location", "/ff", "--cookies", "/c",
                              "--cookies-from-browser", "firefox", "--", "-x.com/v"}));
    }

    // Firefox installed as a snap keeps its profiles under ~/snap: the real engine is handed
    // that folder and signs in with the cookie it finds there, on a loopback file that refuses
    // anyone without it.
    void realEngineReadsASnapBrowsersSession() {
        QTemporaryDir home;
        // HOME and the config folder both point into the temporary folder, so the engine finds
        // only the snap profile made here.
        ScopedEnv homeVariable("HOME", home.path().toUtf8());
        ScopedEnv config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/conf")).toUtf8());
        const QString profiles =
            home.path() + QStringLiteral("/snap/firefox/common/.mozilla/firefox");
        QVERIFY(QDir().mkpath(profiles + QStringLiteral("/a1b2.default")));
        writeFirefoxCookie(profiles + QStringLiteral("/a1b2.default/cookies.sqlite"), "127.0.0.1",
                           "member", "m-7f3e");
        MediaServer &media = MediaServer::instance();
        // Refuses any request without the member cookie, and redirects those that carry it to the
        // plain media file.
        LoopbackServer members([&media](const HttpRequest &request) {
            if (!request.headers.value("cookie").contains("member=m-7f3e"))
                return HttpReply::text(403, "Forbidden");
            return HttpReply::redirect(media.plainMp4Url().toUtf8());
        });
        const QString link = members.url(QStringLiteral("/members/plain.mp4"));

        const MediaAnalyser analyser(systemEngine());
        const MediaInfo info = await(analyser.analyze(link));
        QCOMPARE(info.title, QStringLiteral("plain"));
        // The anonymous first request carries no cookie. The last request, made with the browser
        // session, carries it.
        QVERIFY(!members.requests().first().headers.contains("cookie"));
        QVERIFY(members.requests().last().headers.value("cookie").contains("member=m-7f3e"));
    }

    void browserSequence_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("browsers");
        QTest::addColumn<QString>("error");
        // A network error on the anonymous try still leads to one browser try, and chrome
        // succeeds, so no error is expected.
        QTest::addRow("no browser, then chrome")
            << QByteArray(R"([ "$browser" = chrome ] && { echo '{"title":"ok"}'; exit 0; }
                             echo 'ERROR: network unreachable' >&2; exit 1)")
            << QStringList{"", "chrome"} << QString();
        // An age sign-in error and an unreadable cookie database both move on to the next browser.
        // A connection error from firefox ends the walk with that message.
        QTest::addRow("access errors walk on, another error stops")
            << QByteArray(R"(case "$browser" in
                               '') echo 'ERROR: Sign in to confirm your age' >&2 ;;
                               chrome) echo 'ERROR: could not read cookie database' >&2 ;;
                               *) echo 'ERROR: unable to connect' >&2 ;;
                             esac; exit 1)")
            << QStringList{"", "chrome", "firefox"}
            << QStringLiteral("Exception: ERROR: unable to connect");
        // A timeout on both the anonymous try and chrome stops the walk after chrome.
        QTest::addRow("network error twice stops after chrome")
            << QByteArray(R"(echo 'ERROR: timed out' >&2; exit 1)") << QStringList{"", "chrome"}
            << QStringLiteral("Exception: ERROR: timed out");
        // Colour escape codes around "ERROR:" are removed from the message, and the access error
        // makes the analyser try every browser.
        QTest::addRow("all access errors try every installed browser")
            << QByteArray("printf '\\033[0;31mERROR:\\033[0m private video\\n' >&2; exit 1")
            << QStringList{"", "chrome", "firefox", "brave", "vivaldi", "opera"}
            << QStringLiteral("Exception: ERROR: private video");
    }
    // Compares both the final error and the browsers tried, where "" is the anonymous try.
    void browserSequence() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, browsers);
        QFETCH(QString, error);
        FakeSetup setup(body);
        QCOMPARE(failureOf(setup.analyser.analyze(QStringLiteral("https://x.com/v"))), error);
        QCOMPARE(fakeEngineBrowsers(setup.program), browsers);
    }

    // With the program gone, the failure is a ProcessException rather than an engine error.
    void missingProgramStopsAtOnce() {
        FakeSetup setup("exit 0");
        QFile::remove(setup.program);
        const QString error = failureOf(setup.analyser.analyze(QStringLiteral("https://x.com/v")));
        QVERIFY2(error.startsWith(QStringLiteral("ProcessException: ")), qPrintable(error));
    }

    void malformedAnswersFailClearly_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // Each row fixes only the start of the error, so the message after the type name may vary.
        QTest::addRow("not json") << QByteArray("not json") << QStringLiteral("FormatException: ");
        QTest::addRow("not an object") << QByteArray("[1,2]") << QStringLiteral("TypeError: ");
        QTest::addRow("formats not a list")
            << QByteArray(R"({"formats":"many"})")
            << QStringLiteral("TypeError: \"formats\" is not a list");
        QTest::addRow("format not an object")
            << QByteArray(R"({"formats":[1]})")
            << QStringLiteral("TypeError: a format is not an object");
    }
    void malformedAnswersFailClearly() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        // The here-document's delimiter is quoted, so the shell prints the JSON without expanding
        // it.
        FakeSetup setup("cat <<'JSON'\n" + json + "\nJSON");
        const QString actual = failureOf(setup.analyser.analyze(QStringLiteral("https://x.com/v")));
        QVERIFY2(actual.startsWith(error), qPrintable(actual));
    }

    // An answer of several megabytes (a media with many formats and subtitles) is read whole;
    // one past the cap is not read at all, and says so.
    void largeAnswers_data() {
        QTest::addColumn<qint64>("titleBytes");
        QTest::addColumn<QString>("error");
        // 8000000 characters are read whole.
        QTest::addRow("several megabytes") << qint64(8000000) << QString();
        // 70000000 bytes is larger than 64 MB whether an MB is taken as 1000000 or 1048576 bytes.
        QTest::addRow("past the cap")
            << qint64(70000000)
            << QStringLiteral("Exception: The engine's answer for this link is larger than 64.0 MB "
                              "and was not read");
    }
    void largeAnswers() {
        QFETCH(qint64, titleBytes);
        QFETCH(QString, error);
        // {"title":"aaa...a"}
        FakeSetup setup("printf '{\"title\":\"'; head -c " + QByteArray::number(titleBytes) +
                        " /dev/zero | tr '\\0' a; printf '\"}'");
        if (!error.isEmpty()) {
            QCOMPARE(failureOf(setup.analyser.analyze(QStringLiteral("https://x.com/v"))), error);
            QCOMPARE(fakeEngineCalls(setup.program).size(), 1); // no browser is tried for it
            return;
        }
        const MediaInfo info = await(setup.analyser.analyze(QStringLiteral("https://x.com/v")));
        QCOMPARE(info.title.size(), titleBytes);
    }

    // A null title becomes "Untitled", original_url gives the url, and a numeric uploader 42
    // becomes "42".
    void parseMediaInfoFields() {
        const MediaInfo info = parseMediaInfoDocument(
            R"({"title":null,"original_url":"https:\/\/o\/x","uploader":42,"thumbnail":"https:\/\/t\/x.jpg",
                "formats":[
                  {"format_id":"a","url":"hls240","height":240,"vcodec":"avc1","acodec":"mp4a","protocol":"m3u8_native"},
                  {"format_id":"b","url":"u240","height":240,"vcodec":"avc1","acodec":"mp4a","protocol":"https"},
                  {"format_id":"c","url":"u480","height":480,"vcodec":"avc1","acodec":"mp4a","protocol":"https"},
                  {"format_id":"d","url":"u360","height":360,"vcodec":"avc1","acodec":"mp4a","protocol":"https"},
                  {"format_id":"e","url":"u720","height":720,"vcodec":"avc1","acodec":"mp4a","protocol":"https"}]})");
        // The preview takes the direct, non-HLS format of height 360 over those of 240, 480 and
        // 720. The HLS format at 240 is passed over.
        QCOMPARE(info.title, QStringLiteral("Untitled"));
        QCOMPARE(info.url, QStringLiteral("https://o/x"));
        QCOMPARE(info.uploader, QStringLiteral("42"));
        QCOMPARE(info.previewUrl, QStringLiteral("u360"));

        // An empty title stays empty, and only a null one is replaced. With the HLS 360 format
        // passed over, the 480 direct format is the preview.
        const MediaInfo hlsOnly = parseMediaInfoDocument(
            R"({"title":"","formats":[
                  {"format_id":"a","url":"hls360","height":360,"vcodec":"avc1","acodec":"mp4a","protocol":"m3u8"},
                  {"format_id":"b","url":"u480","height":480,"vcodec":"avc1","acodec":"mp4a","protocol":"https"}]})");
        QCOMPARE(hlsOnly.title, QString());
        QCOMPARE(hlsOnly.previewUrl, QStringLiteral("u480"));
    }

    // A list is read flat when its link says it is one (a feed, a playlist): the entries come
    // with their titles and lengths without the engine opening each. A page that turns out to
    // hold several videos is a list too, from the usual analysis.
    void realEngineReadsLists() {
        // The feed URL is recognised as a list from the link alone, so it is read flat.
        const MediaAnalyser analyser(systemEngine());
        MediaServer &media = MediaServer::instance();
        const QString feed = media.feedUrl(50);
        QVERIFY(MediaAnalyser::looksLikeList(feed));
        const MediaInfo list = await(analyser.analyzeList(feed));
        QVERIFY(list.isPlaylist);
        QCOMPARE(list.title, QStringLiteral("Feed"));
        QCOMPARE(list.entries.size(), 50);
        // Entry 9 is the one with index 10, because entries are numbered from 1. Its length is 2.0
        // seconds.
        QCOMPARE(list.entries.at(9),
                 (PlaylistEntry{10, QStringLiteral("Episode 10"), 2.0, QString()}));
        QCOMPARE(list.entries.last().index, 50);
        // The entries were not opened: the server saw the feed only.
        for (const HttpRequest &request : media.server().requests())
            QVERIFY2(!request.path.contains("?e="), request.path.constData());

        // This page's link does not look like a list. The usual analysis still reports it as one
        // with 3 entries.
        const QString page = media.severalVideosPageUrl(3);
        QVERIFY(!MediaAnalyser::looksLikeList(page));
        const MediaInfo several = await(analyser.analyze(page));
        QVERIFY(several.isPlaylist);
        QCOMPARE(several.entries.size(), 3);
        QCOMPARE(several.entries.at(2).index, 3);
    }

    void listLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("list");
        // A watch link is a single video.
        QTest::addRow("video") << QStringLiteral("https://v.example/watch?v=a1") << false;
        // A watch link is a single video even when it names a list.
        QTest::addRow("video in a list")
            << QStringLiteral("https://v.example/watch?v=a1&list=PL1") << false;
        // A playlist link, a channel, a handle's videos page and an .rss file all count as lists.
        QTest::addRow("list parameter")
            << QStringLiteral("https://v.example/playlist?list=PL1") << true;
        QTest::addRow("channel") << QStringLiteral("https://v.example/channel/UC1") << true;
        QTest::addRow("handle") << QStringLiteral("https://v.example/@someone/videos") << true;
        QTest::addRow("feed file") << QStringLiteral("https://pod.example/show.rss") << true;
        // A "videos" path followed by one id is still a single video.
        QTest::addRow("videos path of one video")
            << QStringLiteral("https://s.example/videos/12") << false;
    }
    // What decides the flat listing, and its command line: the list in place of the one video.
    void listLinks() {
        QFETCH(QString, link);
        QFETCH(bool, list);
        QCOMPARE(MediaAnalyser::looksLikeList(link), list);
        // With no browser, no extra arguments and no ffmpeg place, the list form has
        // --yes-playlist and --flat-playlist where --no-playlist would be.
        QCOMPARE(MediaAnalyser::commandLine(std::nullopt, link, {}, {}, true),
                 (QStringList{"--dump-single-json", "--skip-download", "--no-warnings",
                              "--yes-playlist", "--flat-playlist", "--", link}));
    }

    // The subtitle languages a page offers: what the real engine reads from <track> elements,
    // and from an answer with both kinds the published ones first, automatic captions after
    // (none twice), without the chat replay or codes that could pass for options.
    void subtitleLanguages() {
        // The real engine reports the page's two track languages, with no names and not automatic.
        const MediaInfo page = await(
            MediaAnalyser(systemEngine()).analyze(MediaServer::instance().subtitledPageUrl()));
        QCOMPARE(page.subtitles, (QList<SubtitleTrack>{{QStringLiteral("de"), {}, false},
                                                       {QStringLiteral("en"), {}, false}}));

        // Qt's JSON object keeps its keys sorted, so published "en" comes before "fr". live_chat,
        // "-x" and "a b" are dropped. The automatic "en" is already listed, and automatic "de" has
        // no tracks, so neither is added. Only pt-BR is marked automatic.
        const MediaInfo both = parseMediaInfoDocument(
            R"({"title":"t","subtitles":{"fr":[{"ext":"vtt","name":"French"}],"live_chat":[{}],
                "-x":[{}],"en":[{"ext":"vtt"}]},
                "automatic_captions":{"en":[{"ext":"vtt"}],"pt-BR":[{"name":"Portuguese"}],
                "de":[],"a b":[{}]}})");
        QCOMPARE(
            both.subtitles,
            (QList<SubtitleTrack>{{QStringLiteral("en"), {}, false},
                                  {QStringLiteral("fr"), QStringLiteral("French"), false},
                                  {QStringLiteral("pt-BR"), QStringLiteral("Portuguese"), true}}));
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
