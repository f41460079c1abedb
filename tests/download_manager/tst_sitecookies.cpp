// The sign-ins of the Site Login browser reach every engine run: each analysis and download run
// gets "--cookies" with a private copy of the exported cookie file, gone when the run ends.
#include "download_manager/DownloadEngine.h"
#include "engine/RunCookies.h"

#include "EngineFixtures.h"
#include "FakeEngine.h"
#include "Fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

namespace {

const QByteArray kSecret = "secret-7d1e0b";
const QByteArray kSignedIn =
    "# Netscape HTTP Cookie File\n\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t" + kSecret + "\n";

// Notes each run's cookie file in cookies.log: its path, its mode, its folder's mode, and
// whether it holds what the exported file holds. The exported file is in the support folder,
// the fake engine in its bin folder.
const QByteArray kNoteCookies = R"sh(cookies=''; prev=''
for a in "$@"; do [ "$prev" = --cookies ] && cookies="$a"; prev="$a"; done
if [ -n "$cookies" ]; then
  same=differs; cmp -s "$cookies" "$here/../site-cookies.txt" && same=same
  echo "$cookies $(stat -c %a "$cookies") $(stat -c %a "$(dirname "$cookies")") $same" >> "$here/cookies.log"
fi
)sh";

// An engine on a fake program, with the given exported cookie file (none when empty).
struct Setup {
    TempHome home;
    BrowserProfiles browsers; // after the home: its config folder holds the browsers' profiles
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    QTemporaryDir tools; // a stand-in ffmpeg: every run also gets "--ffmpeg-location"
    ScopedEnv ffmpeg{"VIDLARK_FFMPEG_PATH", tools.path().toUtf8()};
    IdleEngine engine;
    Setup(const QByteArray &body, const QByteArray &exported) {
        writeScript(tools.filePath(QStringLiteral("ffmpeg")),
                    "#!/bin/sh\necho 'ffmpeg version 9.9-test'\n");
        placeEngine(home.supportDir(), fakeEngineScript(kNoteCookies + body));
        if (!exported.isEmpty())
            writeFile(RunCookies::exportedFile(home.supportDir()), exported);
        engine.setTimings(quickTimings());
        await(engine.initialize());
    }
    QString copiesFolder() const { return home.supportDir() + QStringLiteral("/run-cookies"); }
    QStringList copiesLeft() const { return QDir(copiesFolder()).entryList(QDir::Files); }
    // path, mode, folder mode, same content: one line per run that got a cookie file.
    QList<QStringList> notes() const {
        QList<QStringList> lines;
        const QString log =
            QString::fromUtf8(readFile(home.supportDir() + QStringLiteral("/bin/cookies.log")));
        for (const QString &line : log.split(u'\n', Qt::SkipEmptyParts))
            lines << line.split(u' ');
        return lines;
    }
};

// The arguments of a call with the copy's path replaced by "<copy>".
QStringList withCopyMarked(QStringList call) {
    const qsizetype at = call.indexOf(QStringLiteral("--cookies"));
    if (at >= 0 && at + 1 < call.size())
        call[at + 1] = QStringLiteral("<copy>");
    return call;
}

} // namespace

class TestSiteCookies : public QObject {
    Q_OBJECT
private slots:
    void analysisRunsGetAPrivateCopy() {
        Setup setup(R"([ "$browser" = chrome ] && { echo '{"title":"ok"}'; exit 0; }
                       echo 'ERROR: Sign in to confirm your age' >&2; exit 1)",
                    kSignedIn);
        QCOMPARE(await(setup.engine.analyze(QStringLiteral("https://x.com/v"))).title,
                 QStringLiteral("ok"));

        const QList<QStringList> calls = fakeEngineCalls(setup.engine.engineFile());
        QCOMPARE(calls.size(), 2);
        const QString tools = setup.tools.path();
        QCOMPARE(withCopyMarked(calls.at(0)),
                 (QStringList{"--dump-single-json", "--skip-download", "--no-warnings",
                              "--no-playlist", "--ffmpeg-location", tools, "--cookies", "<copy>",
                              "--", "https://x.com/v"}));
        QCOMPARE(withCopyMarked(calls.at(1)),
                 (QStringList{"--dump-single-json", "--skip-download", "--no-warnings",
                              "--no-playlist", "--ffmpeg-location", tools, "--cookies", "<copy>",
                              "--cookies-from-browser", "chrome", "--", "https://x.com/v"}));
        const QList<QStringList> notes = setup.notes();
        QCOMPARE(notes.size(), 2);
        for (const QStringList &note : notes) {
            QCOMPARE(QFileInfo(note.at(0)).absolutePath(), setup.copiesFolder());
            QCOMPARE(note.mid(1), (QStringList{"600", "700", "same"}));
        }
        QCOMPARE(setup.copiesLeft(), QStringList());
    }

    void noSignInPassesNoCookies_data() {
        QTest::addColumn<QByteArray>("exported");
        QTest::addRow("no exported file") << QByteArray();
        QTest::addRow("every cookie removed") << QByteArray("# Netscape HTTP Cookie File\n\n");
    }
    void noSignInPassesNoCookies() {
        QFETCH(QByteArray, exported);
        Setup setup(R"(echo '{"title":"ok"}')", exported);
        await(setup.engine.analyze(QStringLiteral("https://x.com/v")));
        QVERIFY(!fakeEngineCalls(setup.engine.engineFile())
                     .first()
                     .contains(QStringLiteral("--cookies")));
    }

    void concurrentDownloadsGetCopiesOfTheirOwn() {
        // Each run waits until both have noted their cookie file, so the two run together.
        Setup setup(R"sh(for i in $(seq 600); do
                           [ "$(wc -l < "$here/cookies.log")" -ge 2 ] && break; sleep 0.1; done
                         dir=''; prev=''
                         for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
                         echo media > "$dir/clip.mp4"; echo "VIDLARK_FILE:$dir/clip.mp4"
                         exit 0)sh",
                    kSignedIn);
        const QStringList links{QStringLiteral("https://x.com/a"),
                                QStringLiteral("https://x.com/b")};
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            links));
        QTRY_COMPARE_WITH_TIMEOUT(setup.engine.history().size(), 2, 60000);

        const QList<QStringList> calls = fakeEngineCalls(setup.engine.engineFile());
        QCOMPARE(calls.size(), 2);
        for (const QStringList &call : calls) {
            // Right after the fixed options and ffmpeg's place, before the browser's and the
            // retry sleeps.
            const qsizetype at = call.indexOf(QStringLiteral("--cookies"));
            QCOMPARE(call.mid(at - 4, 4), (QStringList{"--extractor-retries", "10",
                                                       "--ffmpeg-location", setup.tools.path()}));
            QCOMPARE(call.value(at + 2), QStringLiteral("--retry-sleep"));
            QCOMPARE(call.mid(call.size() - 2, 1), QStringList{"--"});
        }
        const QList<QStringList> notes = setup.notes();
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes.at(0).at(0) != notes.at(1).at(0));
        for (const QStringList &note : notes)
            QCOMPARE(note.mid(1), (QStringList{"600", "700", "same"}));
        QCOMPARE(setup.copiesLeft(), QStringList());
    }

    void copyGoesWhenTheRunCannotStart() {
        Setup setup("exit 0", kSignedIn);
        QFile::remove(setup.engine.engineFile());
        const QString error = failureOf(setup.engine.analyze(QStringLiteral("https://x.com/v")));
        QVERIFY2(error.startsWith(QStringLiteral("ProcessException: ")), qPrintable(error));
        QVERIFY(!error.contains(QString::fromLatin1(kSecret)));
        QCOMPARE(setup.copiesLeft(), QStringList());
    }

    void startUpRemovesCopiesLeftBehind() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        placeEngine(home.supportDir(), fakeEngineScript("exit 0"));
        const QString folder = home.supportDir() + QStringLiteral("/run-cookies");
        QVERIFY(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/run-Ab12Cd.txt"), kSignedIn);
        IdleEngine engine;
        await(engine.initialize());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSiteCookies)
#include "tst_sitecookies.moc"
