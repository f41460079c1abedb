/*
 * Tests DownloadRunner, which runs an engine program for each download job, follows its output
 * into the JobBoard and records finished downloads in the HistoryStore. Each test writes a bash
 * script as the engine into a temporary folder, runs a whole job or a single attempt against it,
 * then checks the engine calls the script logged, the job's final state, status and error, the
 * history entries and the files left behind. Setup wires the parts together in the order they
 * need: script, downloads folder, history file loaded, then paths and quick timings on the runner.
 * JobWatch records the first job's status texts and progress values for tests that check their
 * sequence.
 */
#include "download_manager/DownloadRunner.h"

#include "EngineFixtures.h"
#include "FakeEngine.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "engine/FfmpegLocator.h"
#include "engine/QualityOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/mount.h>
#include <unistd.h>

// Registers DownloadOptions so it can serve as a QTest data column.
Q_DECLARE_METATYPE(DownloadOptions)

// Fake engine bodies (bash), kept in a file of their own.
extern const QByteArray kSucceed;
// Used before kSucceed in the stall test, where the first run falls silent and the run after it
// succeeds.
extern const QByteArray kStallOnce;
// Used where the engine leaves a file without printing its path.
extern const QByteArray kFreshFileOnly;
extern const QByteArray kStopOnTerm;
extern const QByteArray kIgnoreTerm;
extern const QByteArray kChildIgnoresTerm;
extern const QByteArray kFailAtOnce;

namespace {

// Every status text and progress value the first job showed, in order.
struct JobWatch {
    // A status is added only when it differs from the last one, so repeats in a row appear once.
    QStringList statuses;
    // Every change adds a value, even when the status text is unchanged.
    QList<double> progress;
    void attach(JobBoard &board) {
        // The board is both sender and context, and only the first job in its list is followed.
        QObject::connect(&board, &JobBoard::changed, &board, [this, &board] {
            // Changes made before any job exists are ignored.
            if (board.jobs().isEmpty())
                return;
            const DownloadJob &job = board.jobs().first();
            if (statuses.isEmpty() || statuses.last() != job.status)
                statuses << job.status;
            progress << job.progress;
        });
    }
};

// A runner with a fake engine program (the body of a bash script) and a folder of its own.
struct Setup {
    // Every path below derives from this folder, so each test has files of its own, removed when
    // the Setup goes out of scope.
    QTemporaryDir dir;
    // The members after dir rely on it being constructed first, which their declaration order
    // ensures.
    const QString binDir = dir.path() + QStringLiteral("/bin");
    // Scripts write their logs, such as pids, ends.log and signals.log, next to this file in
    // binDir, where the tests read them.
    const QString engineFile = binDir + QStringLiteral("/yt-dlp");
    const QString downloadsDir = dir.path() + QStringLiteral("/downloads");
    const QString historyFile = dir.path() + QStringLiteral("/history.json");
    BrowserProfiles browsers;
    JobBoard jobs;
    HistoryStore history;
    // Declared last, so the board and store whose addresses it takes already exist.
    DownloadRunner runner{&jobs, &history};

    explicit Setup(const QByteArray &body) {
        // The body becomes the engine's script, so what it prints and how it exits decides the
        // outcome of each attempt.
        writeScript(engineFile, fakeEngineScript(body));
        QDir().mkpath(downloadsDir);
        history.setFile(historyFile);
        // Loaded before any job runs, so entries added later go to this file.
        await(history.load());
        runner.setPaths(engineFile, downloadsDir);
        // Quick timings keep pauses and grace periods short; tests needing other values set their
        // own after construction.
        runner.setTimings(quickTimings());
    }

    // Starts a whole job, with all its passes and fallbacks, for the given selector and link; the
    // task is either awaited or kept so the job can be cancelled while it runs.
    QCoro::Task<> run(const QString &selector, const QString &url) {
        return runner.runJob(DownloadRequest{.url = url, .options = {.selector = selector}});
    }
};

// Whether a process of that id is still there (a zombie counts as gone).
bool isAlive(const QString &pid) {
    // The stat line reads "pid (name) state ...", and the name may itself hold parentheses or
    // spaces, so the last ")" is searched for.
    const QByteArray stat = readFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const qsizetype nameEnd = stat.lastIndexOf(')');
    // The state letter sits two bytes after ")", past the space: "123 (sleep) S ..." gives "S",
    // alive, while "Z" counts as gone. Text without ")" gives -1 and also counts as gone.
    return nameEnd > 0 && stat.mid(nameEnd + 2, 1) != "Z";
}

} // namespace

// Each slot builds its own Setup, so no files, jobs or history carry over from one test to the
// next.
class TestRunner : public QObject {
    Q_OBJECT
private slots:
    // Checks the whole command line of a successful run, where commandLine places cookie and
    // browser options, and where the finished file and its metadata end up.
    void downloadCommandLineIsExact() {
        Setup setup(kSucceed);
        setup.runner.setFfmpegLocation(QStringLiteral("/opt/ffmpeg/bin"));
        // The link starts with "-", so its place after "--" is what keeps it from being read as an
        // option.
        await(setup.run(QStringLiteral("137+140"), QStringLiteral("-odd.com/v")));
        // Each job downloads into .parts/<job id> under the downloads folder, which is what
        // --paths carries.
        const QString workDir =
            setup.downloadsDir + QStringLiteral("/.parts/") + setup.jobs.jobs().first().id;
        // The run succeeds at once, so this first call is the only one.
        const QStringList call = fakeEngineCalls(setup.engineFile).first();
        const QStringList expected{"--newline",
                                   "--no-playlist",
                                   "--geo-bypass",
                                   "--force-ipv4",
                                   "--continue",
                                   "--part",
                                   "--socket-timeout",
                                   "300",
                                   "--concurrent-fragments",
                                   "6",
                                   "--buffer-size",
                                   "16K",
                                   "--http-chunk-size",
                                   "4M",
                                   "--retries",
                                   "80",
                                   "--fragment-retries",
                                   "100",
                                   "--file-access-retries",
                                   "10",
                                   "--extractor-retries",
                                   "10",
                                   "--ffmpeg-location",
                                   "/opt/ffmpeg/bin",
                                   "--retry-sleep",
                                   "fragment:exp=1:20",
                                   "--retry-sleep",
                                   "http:exp=1:20",
                                   "--retry-sleep",
                                   "extractor:exp=1:20",
                                   "--progress",
                                   "--merge-output-format",
                                   "mp4",
                                   "--paths",
                                   workDir,
                                   "-o",
                                   "%(title).200B.%(ext)s",
                                   "--print",
                                   "after_move:VIDLARK_FILE:%(filepath)s",
                                   "--print",
                                   "after_move:VIDLARK_TITLE:%(title)s",
                                   "--print",
                                   "after_move:VIDLARK_THUMBNAIL:%(thumbnail)s",
                                   "-f",
                                   "137+140",
                                   "--",
                                   "-odd.com/v"};
        // Any change to an option, its value or the order breaks this comparison, including the
        // three after_move print templates the runner reads the file path, title and thumbnail
        // back from.
        QCOMPARE(call, expected);
        // With cookies, ffmpeg's place still comes first among them, and "--" right before the
        // link.
        const QStringList withCookies = DownloadRunner::commandLine(
            BrowserSession{QStringLiteral("chrome"), {}}, QStringLiteral("best"),
            QStringLiteral("https://a.com/v"), workDir, QStringLiteral("/ff"),
            {QStringLiteral("--cookies"), QStringLiteral("/c")});
        // The six arguments from here are the ffmpeg place, then the extra arguments in the order
        // given, then the browser session.
        const qsizetype ffmpegAt = withCookies.indexOf(QStringLiteral("--ffmpeg-location"));
        QCOMPARE(withCookies.mid(ffmpegAt, 6),
                 (QStringList{"--ffmpeg-location", "/ff", "--cookies", "/c",
                              "--cookies-from-browser", "chrome"}));
        // The link is always last, right after "--", even with cookies.
        QCOMPARE(withCookies.mid(withCookies.size() - 2), (QStringList{"--", "https://a.com/v"}));
        // Without a place, the option is left out.
        QVERIFY(!DownloadRunner::commandLine(std::nullopt, QStringLiteral("best"),
                                             QStringLiteral("https://a.com/v"), workDir)
                     .contains(QStringLiteral("--ffmpeg-location")));
        // The engine's printed title and thumbnail end up in the history entry, together with the
        // size of the moved file.
        const HistoryEntry entry = setup.history.entries().first();
        QCOMPARE(entry.title, QStringLiteral("A fine title"));
        QCOMPARE(entry.thumbnail, QStringLiteral("https://img.example/t.jpg"));
        QCOMPARE(entry.filesize, 2048);
        // The finished file has left the job's working folder, which is gone.
        QCOMPARE(entry.outputFile, setup.downloadsDir + QStringLiteral("/clip.mp4"));
        QVERIFY(!QFileInfo::exists(workDir));
        // The job on the board also takes the printed thumbnail.
        QCOMPARE(setup.jobs.jobs().first().thumbnail, QStringLiteral("https://img.example/t.jpg"));
    }

    // What the user chose goes between the print templates and the selector, and only what
    // passes the checks: a name from a page never becomes an option of its own.
    void choicesGoOnTheCommandLine_data() {
        QTest::addColumn<DownloadOptions>("options");
        QTest::addColumn<QStringList>("added");
        // With no choices, nothing is added to the plain command line.
        QTest::addRow("plain download") << DownloadOptions{} << QStringList{};
        // The bitrate gets a K suffix: 192 becomes "192K".
        QTest::addRow("MP3 at 192 kbit/s")
            << DownloadOptions{.audioOnly = true,
                               .audioFormat = QStringLiteral("mp3"),
                               .audioQuality = 192}
            << QStringList{"--extract-audio", "--audio-format", "mp3", "--audio-quality", "192K"};
        // A lossless format gets no --audio-quality, even when a bitrate is given.
        QTest::addRow("FLAC has no bitrate")
            << DownloadOptions{.audioOnly = true,
                               .audioFormat = QStringLiteral("flac"),
                               .audioQuality = 320}
            << QStringList{"--extract-audio", "--audio-format", "flac"};
        // An audio format alone changes nothing unless audioOnly is set.
        QTest::addRow("a format without audio only converts nothing")
            << DownloadOptions{.audioFormat = QStringLiteral("opus")} << QStringList{};
        // An unknown format and a bitrate outside the accepted ones drop the whole conversion,
        // --extract-audio included, so text with spaces or dashes never reaches the engine.
        QTest::addRow("unknown format and bitrate")
            << DownloadOptions{.audioOnly = true,
                               .audioFormat = QStringLiteral("mp3 --exec x"),
                               .audioQuality = 100}
            << QStringList{};
        // Codes that start with "-" or hold a comma are dropped and the rest are joined with
        // commas in the given order; embedding also asks the engine not to keep the separate
        // subtitle files.
        QTest::addRow("subtitles embedded, bad codes dropped")
            << DownloadOptions{.subtitleLanguages = {"en", "--exec=x", "de", "en,fr", "pt-BR"},
                               .embedSubtitles = true}
            << QStringList{"--write-subs", "--write-auto-subs", "--sub-langs", "en,de,pt-BR",
                           "--embed-subs", "--compat-options",  "no-keep-subs"};
        QTest::addRow("every embedding")
            << DownloadOptions{.embedMetadata = true, .embedThumbnail = true, .embedChapters = true}
            << QStringList{"--embed-metadata", "--embed-thumbnail", "--embed-chapters"};
        QTest::addRow("an entry of a list")
            << DownloadOptions{.playlistItem = 12} << QStringList{"--playlist-items", "12"};
    }
    void choicesGoOnTheCommandLine() {
        QFETCH(DownloadOptions, options);
        QFETCH(QStringList, added);
        const QString url = QStringLiteral("https://a.com/v");
        // Built without options, this line is the baseline the expected line is derived from.
        const QStringList plain =
            DownloadRunner::commandLine(std::nullopt, QStringLiteral("best"), url, "/w");
        const QStringList call = DownloadRunner::commandLine(std::nullopt, QStringLiteral("best"),
                                                             url, "/w", {}, {}, options);
        // Chosen options go right before "-f", in the order of the added column.
        const qsizetype selectorAt = plain.indexOf(QStringLiteral("-f"));
        QStringList expected = plain;
        // Inserting at selectorAt + i keeps that order: with two items, the first takes the old
        // place of "-f", the second follows it, and "-f" moves two places on.
        for (qsizetype i = 0; i < added.size(); ++i)
            expected.insert(selectorAt + i, added.at(i));
        // A list's entry is read from the list, which the plain download would not open.
        if (options.playlistItem > 0)
            expected.replace(expected.indexOf(QStringLiteral("--no-playlist")),
                             QStringLiteral("--yes-playlist"));
        QCOMPARE(call, expected);
    }

    void failureTexts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // Twenty lines are printed and the error keeps the last eight, 13 through 20, joined by
        // newlines.
        QTest::addRow("last eight lines")
            << QByteArray("for i in $(seq 1 20); do echo \"line $i\"; done; exit 1")
            << QStringLiteral(
                   "line 13\nline 14\nline 15\nline 16\nline 17\nline 18\nline 19\nline 20");
        // With no output at all, the error names the exit code.
        QTest::addRow("silent exit")
            << QByteArray("exit 1") << QStringLiteral("Engine exited with code 1");
    }
    void failureTexts() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Setup setup(body);
        JobWatch watch;
        watch.attach(setup.jobs);
        await(
            setup.run(QStringLiteral("best[height<=360]/best"), QStringLiteral("https://a.com/v")));
        const DownloadJob job = setup.jobs.jobs().first();
        QCOMPARE(job.state, JobState::Failed);
        QCOMPARE(job.status, QStringLiteral("Failed"));
        QCOMPARE(job.error.value_or(QString()), error);
        // Pass 1: five selectors without a browser, then one try per installed browser (not an
        // access error); three passes.
        QCOMPARE(fakeEngineCalls(setup.engineFile).size(), 30);
        // The first three statuses show the fallback order: the start, the universal format, then
        // the first browser session.
        QCOMPARE(watch.statuses.mid(0, 3),
                 (QStringList{"Starting engine...", "Retrying with universal format...",
                              "Retrying with CHROME session..."}));
        // The second and third passes are announced as numbered automatic retries.
        QVERIFY(watch.statuses.contains(QStringLiteral("Auto retry 2/3...")));
        QVERIFY(watch.statuses.contains(QStringLiteral("Auto retry 3/3...")));
    }

    // An access error (HTTP 403) changes the plan: every browser session goes through the selector
    // fallbacks instead of getting one try.
    void accessErrorsTrySelectorsPerBrowser() {
        Setup setup(R"(echo 'ERROR: unable to download: HTTP Error 403: Forbidden' >&2; exit 1)");
        await(setup.run(QStringLiteral("137+140"), QStringLiteral("https://a.com/v")));
        const QStringList browsers = fakeEngineBrowsers(setup.engineFile);
        // Four selectors for each of the six choices (no Safari here), three passes.
        QCOMPARE(browsers.size(), 72);
        // The empty entries are calls without a browser session; each session's four calls come
        // together, in session order.
        QCOMPARE(browsers.mid(0, 9),
                 (QStringList{"", "", "", "", "chrome", "chrome", "chrome", "chrome", "firefox"}));
        // The job's error is the engine's error line as printed.
        QCOMPARE(setup.jobs.jobs().first().error.value_or(QString()),
                 QStringLiteral("ERROR: unable to download: HTTP Error 403: Forbidden"));
    }

    void successInPassTwoStopsThere() {
        // The script fails with a format error until its call count is past 11 with the firefox
        // session, then runs kSucceed's body.
        Setup setup(QByteArray(R"(if [ "$calls" -gt 11 ] && [ "$browser" = firefox ]; then )") +
                    kSucceed + "\nfi\necho 'ERROR: Requested format is not available' >&2; exit 1");
        JobWatch watch;
        watch.attach(setup.jobs);
        await(
            setup.run(QStringLiteral("best[height<=360]/best"), QStringLiteral("https://a.com/v")));
        QCOMPARE(setup.jobs.jobs().first().state, JobState::Completed);
        const QStringList browsers = fakeEngineBrowsers(setup.engineFile);
        // Pass one takes ten failing calls, its firefox try being only call 7; in pass two the
        // five selectors and the chrome try bring the count to 16, the firefox try is call 17 and
        // succeeds, and no third pass runs.
        QCOMPARE(browsers.size(), 17);
        QCOMPARE(browsers.last(), QStringLiteral("firefox"));
        QVERIFY(watch.statuses.contains(QStringLiteral("Auto retry 2/3...")));
        QVERIFY(watch.statuses.contains(QStringLiteral("Retrying with FIREFOX session...")));
    }

    void stallIsTerminatedAndRetried() {
        Setup setup(kStallOnce + kSucceed);
        // A short stall limit for the run that falls silent (for 10 minutes) only; the run after
        // it goes back to the usual limit. However long the engine takes to start, the silent
        // run is stopped as a stall.
        EngineTimings timings = quickTimings();
        // The error text below names 8 minutes even though the limit set here is 3 seconds.
        timings.stallLimit = std::chrono::milliseconds(3000);
        // A short grace makes the kill that follows SIGTERM come quickly.
        timings.stopGrace = std::chrono::milliseconds(200);
        setup.runner.setTimings(timings);
        // runAttempt runs one engine call with no passes or fallbacks, here under the job id "j".
        const AttemptResult stalled =
            await(setup.runner.runAttempt(std::nullopt, QStringLiteral("j"), QStringLiteral("best"),
                                          QStringLiteral("https://a.com/v")));
        // Restored before the next attempt so it is not cut short by the 3 second limit.
        setup.runner.setTimings(quickTimings());
        QVERIFY(!stalled.succeeded);
        QCOMPARE(
            stalled.error,
            QStringLiteral("Engine had no output for 8 minutes. Retrying with another format..."));
        // The engine and the program it started have been stopped.
        const QStringList pids = QString::fromUtf8(readFile(setup.binDir + QStringLiteral("/pids")))
                                     .split(u'\n', Qt::SkipEmptyParts);
        // The script logs two process ids to the pids file: its own and the program it started.
        QCOMPARE(pids.size(), 2);
        for (const QString &pid : pids)
            QTRY_VERIFY2(!isAlive(pid), qPrintable(pid));
        // The same script goes on to succeed on its next run, so a stall leaves the runner able to
        // run further attempts.
        const AttemptResult next =
            await(setup.runner.runAttempt(std::nullopt, QStringLiteral("j"), QStringLiteral("best"),
                                          QStringLiteral("https://a.com/v")));
        QVERIFY(next.succeeded);
    }

    // Cancel while the engine downloads (it stops on SIGTERM, or ignores it and is killed after
    // the grace period, together with what it started) and while the job waits between two
    // passes: the job ends failed with "Cancelled", no further attempt runs and the partial file
    // stays in the job's working folder.
    void cancelEndsTheJob_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("signalsSeen");
        // Each row with a running engine expects one TERM line in signals.log; the row between
        // passes expects none, since no engine runs then.
        QTest::addRow("engine stops on SIGTERM") << kStopOnTerm << QByteArray("TERM\n");
        QTest::addRow("engine ignores SIGTERM") << kIgnoreTerm << QByteArray("TERM\n");
        QTest::addRow("what the engine started ignores SIGTERM")
            << kChildIgnoresTerm << QByteArray("TERM\n");
        // Every attempt fails quickly, so the job soon reaches the wait between passes.
        QTest::addRow("between two passes") << kFailAtOnce << QByteArray();
    }
    void cancelEndsTheJob() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, signalsSeen);
        // An empty signals column marks the case where the cancel comes between passes.
        const bool betweenPasses = signalsSeen.isEmpty();
        Setup setup(body);
        EngineTimings timings = quickTimings();
        // A ten-minute pause unit keeps the job waiting between passes long enough to cancel it
        // there.
        timings.passPauseUnit = std::chrono::minutes(10);
        // A short grace makes the kill of engines that ignore SIGTERM come quickly.
        timings.stopGrace = std::chrono::milliseconds(200);
        setup.runner.setTimings(timings);
        JobWatch watch;
        watch.attach(setup.jobs);
        // Kept instead of awaited so the job can be cancelled while it runs.
        QCoro::Task<> run = setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v"));
        // The job is already on the board when setup.run returns.
        const QString id = setup.jobs.jobs().first().id;
        const QString workDir = setup.runner.workDir(id);
        if (betweenPasses) {
            // Every run of the first pass has ended: the job waits for the second.
            // (one run with each browser session besides)
            const qsizetype onePass = fallbackSelectors(QStringLiteral("best"), false).size() +
                                      browserSessions().size() - 1;
            // Each ended run adds a line to ends.log, so reaching one pass's count means the first
            // pass is over.
            QTRY_COMPARE(readFile(setup.binDir + QStringLiteral("/ends.log")).count('\n'), onePass);
        } else {
            // Progress 0.4 shows the engine is partway through its download.
            QTRY_COMPARE(setup.jobs.jobs().first().progress, 0.4);
        }
        // Any call beyond this count would be a further attempt made after the cancel.
        const qsizetype calls = fakeEngineCalls(setup.engineFile).size();

        // Returns true when a cancel is started.
        QVERIFY(setup.runner.cancelJob(id));
        // The job moves to Cancelling at once, before the engine has stopped.
        QCOMPARE(setup.jobs.jobs().first().status, QStringLiteral("Cancelling..."));
        QCOMPARE(setup.jobs.jobs().first().state, JobState::Cancelling);
        QVERIFY(!setup.jobs.jobs().first().isCancellable());
        // A second cancel is refused while the first is under way.
        QVERIFY(!setup.runner.cancelJob(id)); // already on its way
        // Waits up to 60 seconds for the job's task to finish.
        await(std::move(run), 60000);

        const DownloadJob job = setup.jobs.jobs().first();
        // The state ends as Cancelled while the last status is "Failed" and the error says
        // "Cancelled".
        QCOMPARE(job.state, JobState::Cancelled);
        QCOMPARE(job.error, std::optional<QString>(QStringLiteral("Cancelled")));
        QCOMPARE(fakeEngineCalls(setup.engineFile).size(), calls);
        QVERIFY(!watch.statuses.contains(QStringLiteral("Auto retry 2/3...")));
        QCOMPARE(watch.statuses.mid(watch.statuses.indexOf(QStringLiteral("Cancelling..."))),
                 (QStringList{"Cancelling...", "Failed"}));
        // Shows whether SIGTERM reached the engine: once while it ran, never between passes.
        QCOMPARE(readFile(setup.binDir + QStringLiteral("/signals.log")), signalsSeen);
        // The engine and the programs it started are gone.
        const QString pids = QString::fromUtf8(readFile(setup.binDir + QStringLiteral("/pids")));
        for (const QString &pid : pids.split(u'\n', Qt::SkipEmptyParts))
            QTRY_VERIFY2(!isAlive(pid), qPrintable(pid));
        // The partial file stays in the work folder with what the engine wrote before it was
        // stopped.
        if (!betweenPasses)
            QCOMPARE(readFile(workDir + QStringLiteral("/clip.mp4.part")),
                     QByteArray("first half,"));
        // After the job has ended, there is nothing left to cancel.
        QVERIFY(!setup.runner.cancelJob(id)); // no longer runs
    }

    // A full disk under the history: the file is in the downloads folder, so the job completes
    // and says in plain words that the history was not saved; the entry stays in memory and is
    // written by the next save that finds room (tried again by itself, or on quit).
    void historyThatCannotBeSavedIsKeptAndSavedLater_data() {
        QTest::addColumn<bool>("onQuit");
        QTest::addRow("tried again") << false;
        QTest::addRow("on quit") << true;
    }
    void historyThatCannotBeSavedIsKeptAndSavedLater() {
        QFETCH(bool, onQuit);
        // Mounting a file system needs root.
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs root");
        Setup setup(kSucceed);
        const QString disk = setup.dir.path() + QStringLiteral("/disk");
        QDir().mkpath(disk);
        const QByteArray mountPoint = QFile::encodeName(disk);
        // A 64 KiB tmpfs gives a disk that fills quickly.
        if (mount("vidlark-test", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a tmpfs here");
        // The scope guard unmounts on every way out, a failed QVERIFY included.
        const auto unmount = qScopeGuard([&] { umount(mountPoint.constData()); });
        const QString historyFile = disk + QStringLiteral("/history.json");
        // Only the history moves to the small disk; the downloads folder stays where it was, with
        // room for the download.
        setup.history.setFile(historyFile);
        await(setup.history.load());
        // A one-hour retry keeps the automatic retry from running in the on-quit row, so only
        // saveUnsaved writes the file there; 50 ms lets the other row's retry catch the freed
        // space quickly.
        setup.history.setRetryInterval(onQuit ? std::chrono::hours(1)
                                              : std::chrono::milliseconds(50));
        const QString filler = disk + QStringLiteral("/filler");
        {
            QFile file(filler);
            // Unbuffered, each write reaches the file system at once, so a short write shows the
            // disk is full.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            // Writes 4096-byte blocks until one comes up short or fails, which leaves the disk
            // full.
            while (file.write(QByteArray(4096, 'x')) == 4096) {
            }
        }
        await(setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v")));

        const DownloadJob job = setup.jobs.jobs().first();
        QCOMPARE(job.state, JobState::Completed);
        // The system's error text appears in parentheses within the status.
        QCOMPARE(job.status, QStringLiteral("Downloaded, but the history could not be saved (No "
                                            "space left on device). It is saved as soon as "
                                            "there is room."));
        QCOMPARE(setup.history.entries().size(), 1);
        QCOMPARE(setup.history.entries().first().outputFile, *job.outputFile);
        QVERIFY(QFileInfo::exists(*job.outputFile));
        // The history file does not exist, since even its first save failed.
        QVERIFY(!QFileInfo::exists(historyFile));
        QVERIFY(setup.history.hasUnsavedChanges());

        // Removing the filler gives the save room.
        QVERIFY(QFile::remove(filler));
        if (onQuit)
            QCOMPARE(await(setup.history.saveUnsaved()), QString());
        // In the tried-again row the retry clears the flag on its own; QTRY polls until it does.
        QTRY_VERIFY(!setup.history.hasUnsavedChanges());
        // What a restart reads agrees with memory and the downloads folder.
        HistoryStore reread;
        reread.setFile(historyFile);
        await(reread.load());
        QCOMPARE(reread.entries(), setup.history.entries());
    }

    void forgettingAJobDeletesItsPartialDownload() {
        Setup setup(kStopOnTerm);
        QCoro::Task<> run = setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v"));
        const QString id = setup.jobs.jobs().first().id;
        QTRY_COMPARE(setup.jobs.jobs().first().progress, 0.4);
        // Forgetting a job that still runs does nothing: its request is still known afterwards.
        setup.runner.forgetJob(id); // still running: kept
        QVERIFY(setup.runner.requestOf(id));
        QVERIFY(setup.runner.cancelJob(id));
        await(std::move(run), 60000);
        // The cancel kept the partial download in the work folder.
        QVERIFY(QFileInfo::exists(setup.runner.workDir(id) + QStringLiteral("/clip.mp4.part")));
        // Once the job has ended, forgetting drops its request and deletes its work folder, while
        // the downloads folder itself stays.
        setup.runner.forgetJob(id);
        QVERIFY(!setup.runner.requestOf(id));
        QVERIFY(!QFileInfo::exists(setup.runner.workDir(id)));
        QVERIFY(QFileInfo::exists(setup.downloadsDir));
    }

    void missingPrintedPathFallsBackToTheFreshFile() {
        Setup setup(kFreshFileOnly);
        await(setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        const HistoryEntry entry = setup.history.entries().first();
        // With no printed path, the runner takes the file the run left.
        QCOMPARE(entry.outputFile, setup.downloadsDir + QStringLiteral("/fresh.mp4"));
        // A .part file is not taken as the result, and it is removed.
        QVERIFY(!QFileInfo::exists(setup.downloadsDir + QStringLiteral("/unfinished.mp4.part")));
        QCOMPARE(entry.filesize, 5000000);
        // Without a printed title, the link serves as the title.
        QCOMPARE(entry.title, QStringLiteral("https://a.com/v")); // no title was printed
    }

    void sameFileNameGetsAFreeName() {
        Setup setup(kSucceed);
        // An older clip.mp4 is already there and must never be overwritten.
        writeFile(setup.downloadsDir + QStringLiteral("/clip.mp4"), "older download");
        await(setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        await(setup.run(QStringLiteral("bestaudio/best"), QStringLiteral("https://a.com/v")));
        const HistoryList history = setup.history.entries();
        QCOMPARE(history.size(), 2);
        // Free names count up from "(2)"; the first job's entry is at index 1, so the newest entry
        // comes first.
        QCOMPARE(history.at(1).outputFile, setup.downloadsDir + QStringLiteral("/clip (2).mp4"));
        QCOMPARE(history.at(0).outputFile, setup.downloadsDir + QStringLiteral("/clip (3).mp4"));
        for (const HistoryEntry &entry : history)
            QCOMPARE(QFileInfo(entry.outputFile).size(), 2048);
        QCOMPARE(readFile(setup.downloadsDir + QStringLiteral("/clip.mp4")),
                 QByteArray("older download"));
    }

    // A run that exits cleanly without a file of its own in its working folder fails; it never
    // takes a file from elsewhere.
    void noFileOfItsOwnFailsTheAttempt_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        const QString noFile =
            QStringLiteral("The engine finished without leaving a downloaded file.");
        // Shell lines that find the work folder passed after --paths, so the rest of the body can
        // write into it.
        const QByteArray findDir = R"(dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
)";
        QTest::addRow("nothing printed") << QByteArray("exit 0") << noFile;
        // A printed path that climbs out of the work folder with ".." is refused, even though
        // old.mp4 exists there.
        QTest::addRow("climbing out")
            << findDir + R"(echo "VIDLARK_FILE:$dir/../../old.mp4")" << noFile;
        // A folder whose name only starts with the downloads folder's path, "downloads-x", is
        // outside it and refused; a plain text prefix check on the path would accept it.
        QTest::addRow("sibling folder")
            << findDir + R"sh(echo "VIDLARK_FILE:$(dirname "$(dirname "$dir")")-x/old.mp4")sh"
            << noFile;
        // A path printed without the VIDLARK_FILE: prefix is ignored, and the .part file left
        // behind is not a result.
        QTest::addRow("bare path line")
            << findDir + R"(printf x > "$dir/clip.mp4.part"; echo "$dir/../../old.mp4")" << noFile;
        // A warning line on its own is taken neither as a file nor as a title.
        QTest::addRow("warning as title, no file")
            << QByteArray("echo 'WARNING: [generic] Falling back on generic information "
                          "extractor' >&2; exit 0")
            << noFile;
        const QString ffmpeg = QStringLiteral("ffmpeg is not installed");
        // Separate format files next to a printed merged name that does not exist mean no merge
        // happened, so the error names the missing ffmpeg.
        QTest::addRow("formats not merged")
            << findDir + R"(printf xx > "$dir/clip.f137.mp4"; printf xx > "$dir/clip.f140.m4a"
echo "WARNING: You have requested merging of multiple formats but ffmpeg is not installed. The formats will not be merged" >&2
echo "VIDLARK_FILE:$dir/clip.mp4")"
            << ffmpeg;
        // A single leftover format file is enough to show the merge did not happen.
        QTest::addRow("part files left")
            << findDir + R"(printf xx > "$dir/clip.f137.mp4"; echo "VIDLARK_FILE:$dir/clip.mp4")"
            << ffmpeg;
        QTest::addRow("part files beside another file")
            << findDir + R"(printf xx > "$dir/clip.f137.mp4"; printf xx > "$dir/other.mp4"
echo "VIDLARK_FILE:$dir/clip.mp4")"
            << ffmpeg;
        // The engine's own refusal to merge gives the same ffmpeg error.
        QTest::addRow("merge refused")
            << QByteArray("echo 'ERROR: You have requested merging of multiple formats but "
                          "ffmpeg is not installed. Aborting due to --abort-on-error' >&2; exit 1")
            << ffmpeg;
    }
    void noFileOfItsOwnFailsTheAttempt() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Setup setup(body);
        // A file exists at each place the escaping paths point to, so taking one would show in the
        // result.
        writeFile(setup.downloadsDir + QStringLiteral("/old.mp4"), "another download");
        QDir().mkpath(setup.dir.path() + QStringLiteral("/downloads-x"));
        writeFile(setup.dir.path() + QStringLiteral("/downloads-x/old.mp4"), "elsewhere");
        const AttemptResult result =
            await(setup.runner.runAttempt(std::nullopt, QStringLiteral("j"), QStringLiteral("best"),
                                          QStringLiteral("https://a.com/v")));
        QVERIFY(!result.succeeded);
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY(result.outputFile.isEmpty());
        // Formats that were never merged are removed.
        const QStringList left =
            QDir(setup.downloadsDir + QStringLiteral("/.parts/j")).entryList(QDir::Files);
        // Leftover format files, such as clip.f137.mp4, must be gone from the work folder.
        QVERIFY2(left.filter(QStringLiteral(".f1")).isEmpty(), qPrintable(left.join(u',')));
    }

    // Without ffmpeg, a job that asked for video + audio never completes with one of them: the
    // attempt that could not merge fails, and the job goes on with the alternatives that give
    // one file.
    void withoutMergingOnlySingleFilesAreTried_data() {
        QTest::addColumn<bool>("singleFileWorks");
        QTest::addRow("a single file completes") << true;
        QTest::addRow("none does") << false;
    }
    void withoutMergingOnlySingleFilesAreTried() {
        QFETCH(bool, singleFileWorks);
        // Like the engine without ffmpeg: a selector that merges warns and, if let run, leaves
        // the separate formats and prints a merged file that does not exist.
        Setup setup(QByteArray(R"(dir=''; format=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; [ "$prev" = -f ] && format="$a"; prev="$a"; done
case "$format" in
  *+*) echo "WARNING: You have requested merging of multiple formats but ffmpeg is not installed. The formats will not be merged" >&2
       sleep 600 & wait
       printf xx > "$dir/clip.f137.mp4"; printf xx > "$dir/clip.f140.m4a"
       echo "VIDLARK_FILE:$dir/clip.mp4"; exit 0 ;;
esac
)") + (singleFileWorks ? kSucceed
                       : QByteArray("echo 'ERROR: [generic] x: Requested format "
                                    "is not available' >&2; exit 1")));
        // The run that would only download formats to throw away is stopped at once: left to
        // itself it would wait for 10 minutes, far past the wait for the job's end.
        await(setup.run(QStringLiteral("137+140"), QStringLiteral("https://a.com/v")), 120000);

        // The -f value of each engine call, in call order.
        QStringList formats;
        for (const QStringList &call : fakeEngineCalls(setup.engineFile))
            formats << call.value(call.indexOf(QStringLiteral("-f")) + 1);
        const DownloadJob job = setup.jobs.jobs().first();
        if (singleFileWorks) {
            QCOMPARE(job.state, JobState::Completed);
            // The best video + audio fallback without its merging alternatives.
            QCOMPARE(formats, (QStringList{"137+140", "best[vcodec!=none][acodec!=none]/best"}));
            QCOMPARE(setup.history.entries().first().outputFile,
                     setup.downloadsDir + QStringLiteral("/clip.mp4"));
            QCOMPARE(setup.history.entries().first().filesize, 2048);
            return;
        }
        QCOMPARE(job.state, JobState::Failed);
        const QString error = job.error.value_or(QString());
        QVERIFY2(error.contains(QStringLiteral("ffmpeg is not installed")), qPrintable(error));
        // The error also tells how to install ffmpeg.
        QVERIFY2(error.contains(FfmpegLocator::installCommand()), qPrintable(error));
        QCOMPARE(formats.first(), QStringLiteral("137+140"));
        // Every later selector already gives a single file, so singleFileSelector leaves it
        // unchanged.
        for (const QString &format : formats.mid(1))
            QCOMPARE(singleFileSelector(format), format);
        // The merging selector runs only once in the whole job, not again in later passes.
        QCOMPARE(formats.count(QStringLiteral("137+140")), 1);
        // The plain "best" selector is tried once in each of the three passes.
        QCOMPARE(formats.count(QStringLiteral("best")), 3); // once a pass
        const QStringList left =
            QDir(setup.downloadsDir + QStringLiteral("/.parts/") + job.id).entryList(QDir::Files);
        QVERIFY2(left.filter(QStringLiteral(".f1")).isEmpty(), qPrintable(left.join(u',')));
    }

    // An engine that says it cannot merge is stopped at once, as a cancelled one is: by force
    // when it does not stop on request, together with what it started.
    void missingFfmpegStopsTheRunWhateverItIgnores() {
        // The script ignores SIGTERM, logs its own id and a child's, prints the merge warning and
        // then waits for the child.
        Setup setup(R"(trap '' TERM
echo $$ >> "$here/pids"
sleep 600 & echo $! >> "$here/pids"
echo "WARNING: You have requested merging of multiple formats but ffmpeg is not installed. The formats will not be merged" >&2
wait)");
        EngineTimings timings = quickTimings();
        // A short grace makes the kill that follows the ignored SIGTERM come quickly.
        timings.stopGrace = std::chrono::milliseconds(200);
        setup.runner.setTimings(timings);
        const AttemptResult result = await(
            setup.runner.runAttempt(std::nullopt, QStringLiteral("j"), QStringLiteral("137+140"),
                                    QStringLiteral("https://a.com/v")),
            60000);
        QVERIFY(!result.succeeded);
        QVERIFY2(result.error.contains(QStringLiteral("ffmpeg is not installed")),
                 qPrintable(result.error));
        const QStringList pids = QString::fromUtf8(readFile(setup.binDir + QStringLiteral("/pids")))
                                     .split(u'\n', Qt::SkipEmptyParts);
        // Both logged processes must be gone, the engine and the child it started.
        QCOMPARE(pids.size(), 2);
        for (const QString &pid : pids)
            QTRY_VERIFY2(!isAlive(pid), qPrintable(pid));
    }

    void faultsEndTheJobAtOnce_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("errorStart");
        // The body does not matter: the engine file is removed, so starting it fails.
        QTest::addRow("engine missing") << QByteArray("exit 0") << QStringLiteral("missing")
                                        << QStringLiteral("ProcessException: ");
    }
    void faultsEndTheJobAtOnce() {
        QFETCH(QByteArray, body);
        QFETCH(QString, fault);
        QFETCH(QString, errorStart);
        Setup setup(body);
        if (fault == u"missing")
            QFile::remove(setup.engineFile);
        await(setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        const DownloadJob job = setup.jobs.jobs().first();
        QCOMPARE(job.state, JobState::Failed);
        QVERIFY2(job.error.value_or(QString()).startsWith(errorStart),
                 qPrintable(job.error.value_or(QString())));
        // At most one call was logged: a missing engine is not retried with other selectors or in
        // later passes.
        QVERIFY(fakeEngineCalls(setup.engineFile).size() <= 1);
    }

    // A byte that is not UTF-8 in the engine's output is read as U+FFFD; the download goes on.
    void invalidUtf8LetsTheJobGoOn() {
        // Prints a progress line ending in two bytes that are not UTF-8 and a title with a lone
        // Latin-1 é byte, then runs kSucceed's body up to its own title line.
        Setup setup(QByteArray(R"(printf '[download]  20.0%% of 1.00KiB \xff\xfe\n'
printf 'VIDLARK_TITLE:Caf\xe9 clip\n')") +
                    kSucceed.mid(0, kSucceed.indexOf("echo \"VIDLARK_TITLE")) + "exit 0");
        JobWatch watch;
        watch.attach(setup.jobs);
        await(setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        QCOMPARE(setup.jobs.jobs().first().state, JobState::Completed);
        // Each invalid byte becomes its own U+FFFD; "%%" in printf prints a single "%".
        QVERIFY(
            watch.statuses.contains(QStringLiteral("[download]  20.0% of 1.00KiB \uFFFD\uFFFD")));
        // The lone é byte is not valid UTF-8 by itself and becomes U+FFFD.
        QCOMPARE(setup.history.entries().first().title, QStringLiteral("Caf\uFFFD clip"));
        // A single call: the bad bytes did not fail the attempt.
        QCOMPARE(fakeEngineCalls(setup.engineFile).size(), 1);
    }
    void progressLinesReachTheJob() {
        // The script prints one progress line, a line of spaces, then writes a file and prints its
        // path.
        Setup setup(R"(dir=''; prev=''
for a in "$@"; do [ "$prev" = --paths ] && dir="$a"; prev="$a"; done
echo '[download]  45.3% of 1.00KiB'; echo '  '
printf x > "$dir/v.mp4"; echo "VIDLARK_FILE:$dir/v.mp4")");
        JobWatch watch;
        watch.attach(setup.jobs);
        await(setup.run(QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        // The line of spaces leaves no status of its own.
        QCOMPARE(watch.statuses,
                 (QStringList{"Starting engine...", "[download]  45.3% of 1.00KiB", "Completed"}));
        // "45.3%" becomes progress 0.453 in the change after the first one.
        QCOMPARE(watch.progress.value(1), 0.453);
        // A progress line is never taken for the title.
        QCOMPARE(setup.history.entries().first().title, QStringLiteral("https://a.com/v"));
    }
};

QTEST_GUILESS_MAIN(TestRunner)
#include "tst_runner.moc"
