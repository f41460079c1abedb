#include "engine/BrowserSessions.h"
#include "engine/QualityOptions.h"

#include "TestSupport.h"
#include "base/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

QList<QJsonObject> formats(const QByteArray &json) {
    QList<QJsonObject> list;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        list.append(value.toObject());
    return list;
}

QJsonObject format(const QByteArray &json) {
    return QJsonDocument::fromJson(json).object();
}

// A small formats list: a storyboard, a muxed 360p, a video-only 1080p and its duplicate (only
// the url differs), a 1080p at another bitrate, two audio streams (webm with a higher bitrate,
// m4a preferred for merging), and a 720p60.
const QByteArray kFormats = R"([
 {"format_id":"sb0","ext":"mhtml","protocol":"mhtml","vcodec":"none","acodec":"none"},
 {"format_id":"18","ext":"mp4","vcodec":"avc1.42001E","acodec":"mp4a.40.2","width":640,"height":360,"fps":30,"tbr":500.4,"filesize":1000000,"url":"u18"},
 {"format_id":"137","ext":"mp4","vcodec":"avc1.640028","acodec":"none","width":1920,"height":1080,"fps":29.97,"tbr":4400,"filesize":50000000,"url":"a"},
 {"format_id":"137","ext":"mp4","vcodec":"avc1.640028","acodec":"none","width":1920,"height":1080,"fps":29.97,"tbr":4400,"filesize":50000000,"url":"b"},
 {"format_id":"248","ext":"webm","vcodec":"vp9","acodec":"none","width":1920,"height":1080,"fps":29.97,"tbr":2500,"filesize_approx":30000000},
 {"format_id":"251","ext":"webm","vcodec":"none","acodec":"opus","abr":160.5,"filesize":4000000},
 {"format_id":"140","ext":"m4a","vcodec":"none","acodec":"mp4a.40.2","tbr":129.5,"filesize":3000000},
 {"format_id":"298","ext":"mp4","vcodec":"avc1.4d4020","acodec":"none","width":1280,"height":720,"fps":60,"tbr":3000}
])";

struct FakeRun {
    bool succeeded = false;
    QString error;
};

// One run of the session loop: noted as "<browser or ->:<variant>", succeeding only as `success`.
QCoro::Task<FakeRun> fakeRun(QStringList *made, QString name, QString success, QString failure) {
    made->append(name);
    co_return name == success ? FakeRun{true, QString()} : FakeRun{false, failure};
}

} // namespace

class TestQuality : public QObject {
    Q_OBJECT
private slots:
    void optionListFromFormats() {
        const QList<QualityOption> options = buildQualityOptions(formats(kFormats));
        QStringList labels, selectors;
        QList<qint64> sizes;
        for (const QualityOption &option : options) {
            labels << option.label;
            selectors << option.selector;
            sizes << option.sizeBytes;
        }
        QCOMPARE(labels, (QStringList{
                             "Best video + audio",
                             "1920x1080 MP4 30fps H264 + audio 4400k",
                             "1920x1080 WEBM 30fps VP9 + audio 2500k",
                             "1280x720 MP4 60fps H264 + audio 3000k",
                             "640x360 MP4 30fps H264 500k",
                             "Audio WEBM OPUS 161k",
                             "Audio M4A AAC 130k",
                             "Audio only",
                         }));
        QCOMPARE(selectors, (QStringList{bestVideoAudioSelector, "137+140", "248+140", "298+140",
                                         "18", "251", "140", "bestaudio/best"}));
        // Video-only streams carry the size of the highest-bitrate audio (251) on top.
        QCOMPARE(sizes,
                 (QList<qint64>{0, 54000000, 34000000, 4000000, 1000000, 4000000, 3000000, 0}));
        QCOMPARE(options.at(1).height, 1080);
        QVERIFY(!options.last().height);
    }

    void emptyAndAudiolessLists() {
        QCOMPARE(buildQualityOptions({}), QList<QualityOption>{bestVideoAudioOption()});
        const auto options = buildQualityOptions(formats(
            R"([{"format_id":"1","vcodec":"avc1","acodec":"none","height":480,"tbr":800,"filesize":100}])"));
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.at(1).selector, QStringLiteral("1+bestaudio/1"));
        QCOMPARE(options.at(1).label, QStringLiteral("480p H264 + audio 800k"));
    }

    void differentTbrMeansAnotherOption() {
        const auto options = buildQualityOptions(formats(
            R"([{"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"tbr":800},
                {"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"tbr":801}])"));
        QCOMPARE(options.size(), 3);
    }

    // Numbers beyond what the sizes and labels can hold are limited, never wrapped around.
    void outOfRangeNumbers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("size");
        QTest::addRow("sizes that add up past 64 bits")
            << QByteArray(
                   R"([{"format_id":"1","vcodec":"avc1","acodec":"none","height":480,"filesize":9e18},
                 {"format_id":"2","vcodec":"none","acodec":"aac","abr":128,"filesize":9e18}])")
            << QStringLiteral("480p H264 + audio") << std::numeric_limits<qint64>::max();
        QTest::addRow("size beyond 64 bits")
            << QByteArray(
                   R"([{"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"filesize":1e20,"filesize_approx":5}])")
            << QStringLiteral("480p H264") << qint64(5);
        QTest::addRow("huge rates")
            << QByteArray(
                   R"([{"format_id":"1","vcodec":"avc1","acodec":"aac","height":480,"fps":1e20,"tbr":-1e30,"filesize":7}])")
            << QStringLiteral("480p 100000000000000000000fps H264") << qint64(7);
    }
    void outOfRangeNumbers() {
        QFETCH(QByteArray, json);
        QFETCH(QString, label);
        QFETCH(qint64, size);
        const auto options = buildQualityOptions(formats(json));
        QVERIFY(options.size() >= 2);
        QCOMPARE(options.at(1).label, label);
        QCOMPARE(options.at(1).sizeBytes, size);
    }

    // The size audio is looked for only when a video option needs it: a stray value in a
    // stream that no option reads ends nothing.
    void unneededFieldsAreNotRead() {
        const auto options = buildQualityOptions(formats(
            R"([{"format_id":"18","vcodec":"avc1","acodec":"mp4a","height":360,"filesize":5},
                {"vcodec":"none","acodec":"opus","abr":"stray","filesize":7}])"));
        QCOMPARE(options.size(), 2);
        QCOMPARE(options.at(1).sizeBytes, 5);
        // Once a video-only stream needs it, the stray value is an error again.
        QVERIFY_THROWS_EXCEPTION(
            Failure,
            buildQualityOptions(formats(
                R"([{"format_id":"137","vcodec":"avc1","acodec":"none","height":1080,"filesize":5},
                    {"vcodec":"none","acodec":"opus","abr":"stray","filesize":7}])")));
    }

    void nonNumericFieldIsATypeError() {
        try {
            buildQualityOptions(formats(R"([{"format_id":"1","vcodec":"avc1","height":"tall"}])"));
            QFAIL("a text height was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.kind(), FailureKind::Type);
        }
    }

    void codecLabel_data() {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("label");
        QTest::addRow("av1") << "av01.0.08M.08"
                             << "AV1";
        QTest::addRow("vp9") << "vp9"
                             << "VP9";
        QTest::addRow("vp09 falls to the name") << "vp09.00.40.08"
                                                << "VP09";
        QTest::addRow("avc upper case") << "AVC1.4d401f"
                                        << "H264";
        QTest::addRow("hevc") << "hev1.1.6.L93"
                              << "H265";
        QTest::addRow("aac") << "mp4a.40.2"
                             << "AAC";
        QTest::addRow("opus") << "opus"
                              << "OPUS";
        QTest::addRow("mp3") << "mp3"
                             << "MP3";
        QTest::addRow("none") << "none"
                              << "";
        QTest::addRow("None is a codec") << "None"
                                         << "";
        QTest::addRow("empty") << ""
                               << "";
    }
    void codecLabel() {
        QFETCH(QString, codec);
        QFETCH(QString, label);
        QCOMPARE(::codecLabel(codec), label);
    }

    void fallbackSelectors_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("default 360")
            << "best[height<=360]/best" << false
            << QStringList{"best[height<=360]/best",
                           "best[height<=360][acodec!=none]/best[height<=360]/best",
                           bestVideoAudioSelector, "best[acodec!=none]/best", "best"};
        QTest::addRow("option") << "137+140" << false
                                << QStringList{"137+140", bestVideoAudioSelector,
                                               "best[acodec!=none]/best", "best"};
        QTest::addRow("best video + audio")
            << bestVideoAudioSelector << false
            << QStringList{bestVideoAudioSelector, "best[acodec!=none]/best", "best"};
        QTest::addRow("audio only ignores the selector")
            << "137+140" << true << QStringList{"bestaudio/best", "best"};
        QTest::addRow("blank selector dropped")
            << "  " << false
            << QStringList{bestVideoAudioSelector, "best[acodec!=none]/best", "best"};
    }
    void fallbackSelectors() {
        QFETCH(QString, selector);
        QFETCH(bool, audioOnly);
        QFETCH(QStringList, expected);
        QCOMPARE(::fallbackSelectors(selector, audioOnly), expected);
    }

    // Without ffmpeg only the alternatives that give one file are left.
    void singleFileSelector_data() {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("expected");
        QTest::addRow("best video + audio")
            << bestVideoAudioSelector << "best[vcodec!=none][acodec!=none]/best";
        QTest::addRow("one option") << "137+140"
                                    << "";
        QTest::addRow("single files kept")
            << "best[height<=360][acodec!=none]/best[height<=360]/best"
            << "best[height<=360][acodec!=none]/best[height<=360]/best";
        QTest::addRow("plus inside a filter") << "best[format_note*=a+b]/137+140"
                                              << "best[format_note*=a+b]";
        QTest::addRow("slash inside a filter") << "bv[url*=/v/]+ba/b[url*=/a/]"
                                               << "b[url*=/a/]";
        QTest::addRow("group that merges") << "(bv+ba/b)[height<=720]/worst"
                                           << "worst";
        QTest::addRow("group of single files") << "(b/w)[height<=720]/bv+ba"
                                               << "(b/w)[height<=720]";
        QTest::addRow("spaces") << " bv+ba / best "
                                << "best";
        QTest::addRow("empty") << ""
                               << "";
    }
    void singleFileSelector() {
        QFETCH(QString, selector);
        QFETCH(QString, expected);
        QCOMPARE(::singleFileSelector(selector), expected);
    }

    void labels() {
        QCOMPARE(audioLabel(format(R"({"ext":"m4a","acodec":"mp4a.40.2","tbr":129.5})")),
                 QStringLiteral("Audio M4A AAC 130k"));
        QCOMPARE(videoLabel(format(
                     R"({"height":720,"ext":"mp4","vcodec":"avc1","acodec":"aac","fps":29.97})")),
                 QStringLiteral("720p MP4 30fps H264"));
    }

    // The sessions tried are the browsers' profile folders found in the home folder: the usual
    // ones by the browser's name, those of snap and flatpak installs with their folder.
    void browserSessionsFound_data() {
        QTest::addColumn<QStringList>("folders");  // made in the home folder ("a -> b": a link)
        QTest::addColumn<QStringList>("sessions"); // engine values; "~" is the home folder
        QTest::addRow("none") << QStringList() << QStringList();
        QTest::addRow("usual folders, in the order of the browsers")
            << QStringList{"conf/opera", ".mozilla/firefox", "conf/google-chrome", "conf/chromium"}
            << QStringList{"chrome", "firefox", "opera", "chromium"};
        QTest::addRow("snaps")
            << QStringList{"snap/firefox/common/.mozilla/firefox", "snap/chromium/common/chromium",
                           "snap/brave/current/.config/BraveSoftware/Brave-Browser"}
            << QStringList{"firefox:~/snap/firefox/common/.mozilla/firefox",
                           "brave:~/snap/brave/current/.config/BraveSoftware/Brave-Browser",
                           "chromium:~/snap/chromium/common/chromium"};
        QTest::addRow("flatpaks")
            << QStringList{".var/app/org.mozilla.firefox/.mozilla/firefox",
                           ".var/app/org.chromium.Chromium/config/chromium",
                           ".var/app/com.google.Chrome/config/google-chrome",
                           ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
                           ".var/app/com.vivaldi.Vivaldi/config/vivaldi"}
            << QStringList{"chrome:~/.var/app/com.google.Chrome/config/google-chrome",
                           "firefox:~/.var/app/org.mozilla.firefox/.mozilla/firefox",
                           "brave:~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
                           "vivaldi:~/.var/app/com.vivaldi.Vivaldi/config/vivaldi",
                           "chromium:~/.var/app/org.chromium.Chromium/config/chromium"};
        QTest::addRow("one browser in every place")
            << QStringList{".var/app/org.mozilla.firefox/.mozilla/firefox", ".mozilla/firefox",
                           "snap/firefox/common/.mozilla/firefox"}
            << QStringList{"firefox", "firefox:~/snap/firefox/common/.mozilla/firefox",
                           "firefox:~/.var/app/org.mozilla.firefox/.mozilla/firefox"};
        QTest::addRow("one folder under two names")
            << QStringList{"snap/firefox/common/.mozilla/firefox",
                           ".mozilla/firefox -> snap/firefox/common/.mozilla/firefox"}
            << QStringList{"firefox"};
        QTest::addRow("a file is no profile folder")
            << QStringList{"snap/chromium/common/chromium/"} << QStringList();
    }
    void browserSessionsFound() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, sessions);
        QTemporaryDir home;
        ScopedEnv homeVariable("HOME", home.path().toUtf8());
        ScopedEnv config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/conf")).toUtf8());
        for (const QString &folder : folders) {
            const QString path = home.path() + u'/' + folder.section(QStringLiteral(" -> "), 0, 0);
            if (folder.contains(QStringLiteral(" -> "))) {
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QVERIFY(QFile::link(home.path() + u'/' + folder.section(QStringLiteral(" -> "), 1),
                                    path));
            } else if (folder.endsWith(u'/')) {
                QVERIFY(QDir().mkpath(QFileInfo(path.chopped(1)).path()));
                writeFile(path.chopped(1), "not a folder");
            } else {
                QVERIFY(QDir().mkpath(path));
            }
        }
        QStringList found;
        const QList<BrowserChoice> choices = browserSessions();
        QVERIFY(!choices.first()); // no browser comes first
        for (const BrowserChoice &choice : choices.mid(1))
            found << choice->engineValue().replace(home.path(), QStringLiteral("~"));
        QCOMPARE(found, sessions);
    }

    void cookieArgsAndAccessErrors() {
        QCOMPARE(cookieArgs(std::nullopt), QStringList());
        QCOMPARE(cookieArgs(BrowserSession{QStringLiteral("firefox"), {}}),
                 (QStringList{"--cookies-from-browser", "firefox"}));
        QCOMPARE(cookieArgs(BrowserSession{QStringLiteral("chromium"), QStringLiteral("/h/c")}),
                 (QStringList{"--cookies-from-browser", "chromium:/h/c"}));
        QVERIFY(isAccessError(QStringLiteral("ERROR: HTTP Error 403: Forbidden")));
        QVERIFY(isAccessError(QStringLiteral("Please Sign In")));
        QVERIFY(isAccessError(QStringLiteral("This video is private")));
        QVERIFY(!isAccessError(QStringLiteral("Requested format is not available")));
        QVERIFY(!isAccessError(QStringLiteral("HTTP Error 404: Not Found")));
    }

    void sessionLoop_data() {
        QTest::addColumn<int>("variants");
        QTest::addColumn<bool>("stopAfterOther");
        QTest::addColumn<QString>("failures");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QStringList>("runs");
        // Browsers with a profile folder ("all" for every one), the failure of runs with a
        // browser when it differs, and the error reported at the end when it differs.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("browserFailure");
        QTest::addColumn<QString>("reported");
        const QStringList all{QStringLiteral("all")};
        QTest::addRow("analysis: no browser always goes on, another failure stops")
            << 1 << true << "timed out" << QString() << QStringList{"-:0", "chrome:0"} << all
            << QString() << QString();
        QTest::addRow("analysis: access errors walk through every browser")
            << 1 << true << "HTTP Error 403: Forbidden" << QString()
            << QStringList{"-:0",     "chrome:0",  "firefox:0", "safari:0",
                           "brave:0", "vivaldi:0", "opera:0"}
            << all << QString() << QString();
        QTest::addRow("download: another failure ends the browser's selectors only")
            << 2 << false << "format is not available" << QString()
            << QStringList{"-:0",      "-:1",     "chrome:0",  "firefox:0",
                           "safari:0", "brave:0", "vivaldi:0", "opera:0"}
            << all << QString() << QString();
        QTest::addRow("download: success stops at once")
            << 2 << false << "Sign in to confirm"
            << "firefox:1"
            << QStringList{"-:0", "-:1", "chrome:0", "chrome:1", "firefox:0", "firefox:1"} << all
            << QString() << QString();
        QTest::addRow("browsers without a profile are not tried")
            << 1 << true << "HTTP Error 403: Forbidden" << QString()
            << QStringList{"-:0", "firefox:0", "opera:0"} << QStringList{"firefox", "opera"}
            << QString() << QString();
        QTest::addRow("no browser at all")
            << 2 << false << "HTTP Error 404: Not Found" << QString() << QStringList{"-:0", "-:1"}
            << QStringList() << QString() << QString();
        QTest::addRow("the site's error is reported, not the cookie store's")
            << 1 << true << "HTTP Error 404: Not Found" << QString()
            << QStringList{"-:0",     "chrome:0",  "firefox:0", "safari:0",
                           "brave:0", "vivaldi:0", "opera:0"}
            << all << "ERROR: could not find opera cookies database in \"/x\""
            << "HTTP Error 404: Not Found";
        QTest::addRow("decryption failures are not the site's either")
            << 2 << false << "Requested format is not available" << QString()
            << QStringList{"-:0",     "-:1",     "chrome:0",  "chrome:1",  "firefox:0", "firefox:1",
                           "brave:0", "brave:1", "vivaldi:0", "vivaldi:1", "opera:0",   "opera:1"}

            << all << "ERROR: failed to decrypt cookie (AES-GCM) because the MAC check failed"
            << "Requested format is not available";
    }
    void sessionLoop() {
        QFETCH(int, variants);
        QFETCH(bool, stopAfterOther);
        QFETCH(QString, failures);
        QFETCH(QString, success);
        QFETCH(QStringList, runs);
        QFETCH(QStringList, installed);
        QFETCH(QString, browserFailure);
        QFETCH(QString, reported);

        QTemporaryDir home;
        ScopedEnv homeVariable("HOME", home.path().toUtf8());
        ScopedEnv config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/conf")).toUtf8());
        const QMap<QString, QString> profiles{
            {QStringLiteral("chrome"), QStringLiteral("/conf/google-chrome")},
            {QStringLiteral("firefox"), QStringLiteral("/.mozilla/firefox")},
            {QStringLiteral("brave"), QStringLiteral("/conf/BraveSoftware/Brave-Browser")},
            {QStringLiteral("vivaldi"), QStringLiteral("/conf/vivaldi")},
            {QStringLiteral("opera"), QStringLiteral("/conf/opera")},
        };
        for (auto it = profiles.begin(); it != profiles.end(); ++it) {
            if (installed == QStringList{QStringLiteral("all")} || installed.contains(it.key()))
                QVERIFY(QDir().mkpath(home.path() + it.value()));
        }
        // Safari is looked for only on macOS.
        runs.removeIf([](const QString &run) { return run.startsWith(u"safari"); });

        QStringList made;
        auto attempt = [&](const BrowserChoice &browser, qsizetype variant) {
            const QString failure =
                browser && !browserFailure.isEmpty() ? browserFailure : failures;
            return fakeRun(&made,
                           (browser ? browser->engineValue() : QStringLiteral("-")) + u':' +
                               QString::number(variant),
                           success, failure);
        };
        const FakeRun last = await(trySessions<FakeRun>(
            variants, stopAfterOther ? AfterOtherFailure::Stop : AfterOtherFailure::NextBrowser,
            attempt));
        QCOMPARE(made, runs);
        QCOMPARE(last.succeeded, !success.isEmpty());
        const QString expected = reported.isEmpty() ? failures : reported;
        QCOMPARE(last.error, success.isEmpty() ? expected : QString());
    }
};

QTEST_GUILESS_MAIN(TestQuality)
#include "tst_quality.moc"
