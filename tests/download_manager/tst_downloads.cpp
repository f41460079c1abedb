#include "download_manager/DownloadEngine.h"

#include "FakeEngine.h"
#include "Fixtures.h"
#include "IdleEngine.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// Fake engine bodies (bash), kept in a file of their own.
extern const QByteArray kSucceed;
extern const QByteArray kStallOnce;
extern const QByteArray kFreshFileOnly;

namespace {

// Short pauses; the stall limit stays far above any pause of the fake engines, except where a
// test makes a stall on purpose.
EngineTimings quickTimings() {
    EngineTimings timings;
    timings.watchdogPeriod = std::chrono::milliseconds(100);
    timings.stallLimit = std::chrono::milliseconds(60000);
    timings.removalDelay = std::chrono::milliseconds(300);
    timings.passPauseUnit = std::chrono::milliseconds(20);
    return timings;
}

// Every status text and progress value a job showed, in order.
struct JobWatch {
    QStringList statuses;
    QList<double> progress;
    void attach(DownloadEngine &engine) {
        QObject::connect(&engine, &DownloadEngine::jobsPublished, &engine,
                         [this](const JobList &jobs) {
                             if (jobs.isEmpty())
                                 return;
                             const DownloadJob &job = jobs.first();
                             if (statuses.isEmpty() || statuses.last() != job.status)
                                 statuses << job.status;
                             progress << job.progress;
                         });
    }
};

struct Setup {
    TempHome home;
    std::unique_ptr<ScopedEnv> url;
    std::unique_ptr<ReleaseServer> release;
    IdleEngine engine;

    // With a fake engine program (body of a bash script), or the real one when body is empty.
    explicit Setup(const QByteArray &fakeBody = {}) {
        if (fakeBody.isEmpty()) {
            release = std::make_unique<ReleaseServer>();
            url = std::make_unique<ScopedEnv>("VIDLARK_ENGINE_RELEASE_URL",
                                              release->assetUrl().toUtf8());
        } else {
            url = std::make_unique<ScopedEnv>("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/x");
            placeEngine(home.supportDir(), fakeEngineScript(fakeBody));
        }
        EngineTimings timings = quickTimings();
        if (fakeBody.isEmpty()) {
            // The real engine may well be quiet for a moment while it starts.
            timings.watchdogPeriod = std::chrono::milliseconds(1000);
            timings.stallLimit = std::chrono::milliseconds(30000);
        }
        engine.setTimings(timings);
        await(engine.initialize());
    }

    DownloadJob waitForEnd(int timeoutMs = 60000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const JobList jobs = engine.jobs();
            if (!jobs.isEmpty() && jobs.first().state != u"running")
                return jobs.first();
            spinFor(20);
        }
        throw std::runtime_error("the job did not end");
    }
};

} // namespace

class TestDownloads : public QObject {
    Q_OBJECT
private slots:
    void realEngineDownloadsAPlainFile() {
        Setup setup;
        JobWatch watch;
        watch.attach(setup.engine);
        const QString link = MediaServer::instance().plainMp4Url();
        await(
            setup.engine.enqueueDownloads(false, QStringLiteral("best[height<=360]/best"), {link}));
        const DownloadJob job = setup.waitForEnd();
        QCOMPARE(job.state, QStringLiteral("completed"));
        QCOMPARE(job.status, QStringLiteral("Completed"));
        QCOMPARE(job.progress, 1.0);

        const HistoryEntry entry = setup.engine.history().first();
        QCOMPARE(entry.jobId, job.id);
        QCOMPARE(entry.title, QStringLiteral("plain"));
        QCOMPARE(entry.outputFile, setup.engine.downloadsDir() + QStringLiteral("/plain.mp4"));
        QCOMPARE(entry.filesize, QFileInfo(entry.outputFile).size());
        QVERIFY(entry.filesize > 1000);
        QVERIFY(qAbs(entry.completedAt.microsSinceEpoch - Instant::now().microsSinceEpoch) <
                60000000);
        const QJsonArray onDisk =
            QJsonDocument::fromJson(readFile(setup.engine.historyFile())).array();
        QCOMPARE(onDisk.size(), 1);
        QCOMPARE(onDisk.first().toObject().value(u"outputFile").toString(), entry.outputFile);

        QVERIFY(std::any_of(watch.statuses.begin(), watch.statuses.end(),
                            [](const QString &s) { return s.contains(u'%'); }));
        QVERIFY(std::all_of(watch.progress.begin(), watch.progress.end(),
                            [](double p) { return p >= 0 && p <= 1; }));
        // Gone from the queue after the removal delay; kept in the history.
        QTRY_VERIFY(setup.engine.jobs().isEmpty());
        QCOMPARE(setup.engine.history().size(), 1);
    }

    void realEngineMergesVideoWithTheAudioGroup() {
        Setup setup;
        const QString link = MediaServer::instance().hlsMasterUrl();
        const MediaInfo info = await(setup.engine.analyze(link));
        const QString selector = info.options.at(1).selector; // 360p video + audio
        QCOMPARE(selector, QStringLiteral("765+105"));
        await(setup.engine.enqueueDownloads(false, selector, {link}));
        const DownloadJob job = setup.waitForEnd(120000);
        QVERIFY2(job.state == u"completed", qPrintable(job.error.value_or(QString())));
        const QString file = setup.engine.history().first().outputFile;
        QVERIFY2(file.endsWith(QStringLiteral(".mp4")), qPrintable(file));
        const ProcessOutcome probe = await(
            runToCompletion(QStringLiteral("ffprobe"),
                            {QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type"),
                             QStringLiteral("-of"), QStringLiteral("csv=p=0"), file}));
        QVERIFY2(probe.stdoutText.contains(QStringLiteral("video")), qPrintable(probe.stdoutText));
        QVERIFY2(probe.stdoutText.contains(QStringLiteral("audio")), qPrintable(probe.stdoutText));
    }

    void batchRunsSideBySideNewestOnTop() {
        Setup setup(
            R"(echo start >> "$here/order.log"; sleep 0.5; echo end >> "$here/order.log"; exit 0)");
        const QStringList links{"https://a.com/1", "https://a.com/2", "https://a.com/3"};
        await(setup.engine.enqueueDownloads(true, QStringLiteral("x"), links));
        QCOMPARE(setup.engine.jobs().size(), 3);
        QCOMPARE(setup.engine.jobs().first().url, QStringLiteral("https://a.com/3"));
        QCOMPARE(setup.engine.jobs().first().status, QStringLiteral("Starting engine..."));
        QTRY_VERIFY_WITH_TIMEOUT(setup.engine.history().size() == 3, 20000);
        const QString order =
            QString::fromUtf8(readFile(setup.home.supportDir() + QStringLiteral("/bin/order.log")));
        QCOMPARE(order, QStringLiteral("start\nstart\nstart\nend\nend\nend\n"));
        // Audio-only jobs ask for the audio selector whatever was requested.
        QVERIFY(fakeEngineCalls(setup.engine.engineFile())
                    .first()
                    .contains(QStringLiteral("bestaudio/best")));
    }

    void downloadCommandLineIsExact() {
        Setup setup(kSucceed);
        await(setup.engine.runJob(false, QStringLiteral("137+140"), QStringLiteral("-odd.com/v")));
        const QStringList call = fakeEngineCalls(setup.engine.engineFile()).first();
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
                                   "1M",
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
                                   setup.engine.downloadsDir(),
                                   "-o",
                                   "%(title).200B.%(ext)s",
                                   "--print",
                                   "after_move:filepath",
                                   "--print",
                                   "after_move:%(title)s",
                                   "--print",
                                   "after_move:%(thumbnail)s",
                                   "-f",
                                   "137+140",
                                   "--",
                                   "-odd.com/v"};
        QCOMPARE(call, expected);
        const HistoryEntry entry = setup.engine.history().first();
        QCOMPARE(entry.title, QStringLiteral("A fine title"));
        QCOMPARE(entry.thumbnail, QStringLiteral("https://img.example/t.jpg"));
        QCOMPARE(entry.filesize, 2048);
        QCOMPARE(setup.engine.jobs().first().thumbnail,
                 QStringLiteral("https://img.example/t.jpg"));
    }

    void failureTexts_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addRow("last eight lines")
            << QByteArray("for i in $(seq 1 20); do echo \"line $i\"; done; exit 1")
            << QStringLiteral(
                   "line 13\nline 14\nline 15\nline 16\nline 17\nline 18\nline 19\nline 20");
        QTest::addRow("silent exit")
            << QByteArray("exit 1") << QStringLiteral("Engine exited with code 1");
    }
    void failureTexts() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Setup setup(body);
        JobWatch watch;
        watch.attach(setup.engine);
        await(setup.engine.runJob(false, QStringLiteral("best[height<=360]/best"),
                                  QStringLiteral("https://a.com/v")));
        const DownloadJob job = setup.engine.jobs().first();
        QCOMPARE(job.state, QStringLiteral("failed"));
        QCOMPARE(job.status, QStringLiteral("Failed"));
        QCOMPARE(job.error.value_or(QString()), error);
        // Pass 1: five selectors without a browser, then one try per browser (not an access
        // error); three passes.
        QCOMPARE(fakeEngineCalls(setup.engine.engineFile()).size(), 33);
        QCOMPARE(watch.statuses.mid(0, 3),
                 (QStringList{"Starting engine...", "Retrying with universal format...",
                              "Retrying with CHROME session..."}));
        QVERIFY(watch.statuses.contains(QStringLiteral("Auto retry 2/3...")));
        QVERIFY(watch.statuses.contains(QStringLiteral("Auto retry 3/3...")));
    }

    void accessErrorsTrySelectorsPerBrowser() {
        Setup setup(R"(echo 'ERROR: unable to download: HTTP Error 403: Forbidden' >&2; exit 1)");
        await(setup.engine.runJob(false, QStringLiteral("137+140"),
                                  QStringLiteral("https://a.com/v")));
        const QStringList browsers = fakeEngineBrowsers(setup.engine.engineFile());
        // Four selectors for each of the seven choices, three passes.
        QCOMPARE(browsers.size(), 84);
        QCOMPARE(browsers.mid(0, 9),
                 (QStringList{"", "", "", "", "chrome", "chrome", "chrome", "chrome", "firefox"}));
        QCOMPARE(setup.engine.jobs().first().error.value_or(QString()),
                 QStringLiteral("ERROR: unable to download: HTTP Error 403: Forbidden"));
    }

    void successInPassTwoStopsThere() {
        Setup setup(QByteArray(R"(if [ "$calls" -gt 11 ] && [ "$browser" = firefox ]; then )") +
                    kSucceed + "\nfi\necho 'ERROR: Requested format is not available' >&2; exit 1");
        JobWatch watch;
        watch.attach(setup.engine);
        await(setup.engine.runJob(false, QStringLiteral("best[height<=360]/best"),
                                  QStringLiteral("https://a.com/v")));
        QCOMPARE(setup.engine.jobs().first().state, QStringLiteral("completed"));
        const QStringList browsers = fakeEngineBrowsers(setup.engine.engineFile());
        QCOMPARE(browsers.size(), 18);
        QCOMPARE(browsers.last(), QStringLiteral("firefox"));
        QVERIFY(watch.statuses.contains(QStringLiteral("Auto retry 2/3...")));
        QVERIFY(watch.statuses.contains(QStringLiteral("Retrying with FIREFOX session...")));
    }

    void stallIsTerminatedAndRetried() {
        Setup setup(kStallOnce + kSucceed);
        EngineTimings timings = quickTimings();
        timings.stallLimit =
            std::chrono::milliseconds(600); // the fake engine falls silent for 30 s
        setup.engine.setTimings(timings);
        const AttemptResult stalled =
            await(setup.engine.runAttempt(std::nullopt, QStringLiteral("j"), QStringLiteral("best"),
                                          QStringLiteral("https://a.com/v")));
        QVERIFY(!stalled.succeeded);
        QCOMPARE(
            stalled.error,
            QStringLiteral("Engine had no output for 8 minutes. Retrying with another format..."));
        QCOMPARE(readFile(setup.home.supportDir() + QStringLiteral("/bin/stall.log")),
                 QByteArray("killed\n"));
        const AttemptResult next =
            await(setup.engine.runAttempt(std::nullopt, QStringLiteral("j"), QStringLiteral("best"),
                                          QStringLiteral("https://a.com/v")));
        QVERIFY(next.succeeded);
    }

    void missingPrintedPathFallsBackToTheFreshFile() {
        Setup setup(kFreshFileOnly);
        await(
            setup.engine.runJob(false, QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        const HistoryEntry entry = setup.engine.history().first();
        QCOMPARE(entry.outputFile, setup.engine.downloadsDir() + QStringLiteral("/fresh.mp4"));
        QCOMPARE(entry.filesize, 5000000);
        QCOMPARE(entry.title, QStringLiteral("https://a.com/v")); // no title was printed
    }

    void faultsEndTheJobAtOnce_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("errorStart");
        QTest::addRow("engine missing") << QByteArray("exit 0") << QStringLiteral("missing")
                                        << QStringLiteral("ProcessException: ");
        QTest::addRow("invalid utf-8") << QByteArray("printf 'ok\\n\\xff\\xfe\\n'; exit 0")
                                       << QString() << QStringLiteral("FormatException: ");
        QTest::addRow("history not writable")
            << kSucceed << QStringLiteral("history") << QStringLiteral("FileSystemException: ");
    }
    void faultsEndTheJobAtOnce() {
        QFETCH(QByteArray, body);
        QFETCH(QString, fault);
        QFETCH(QString, errorStart);
        Setup setup(body);
        if (fault == u"missing")
            QFile::remove(setup.engine.engineFile());
        if (fault == u"history")
            QDir().mkpath(setup.engine.historyFile()); // a folder where the file should be
        await(
            setup.engine.runJob(false, QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        const DownloadJob job = setup.engine.jobs().first();
        QCOMPARE(job.state, QStringLiteral("failed"));
        QVERIFY2(job.error.value_or(QString()).startsWith(errorStart),
                 qPrintable(job.error.value_or(QString())));
        QVERIFY(fakeEngineCalls(setup.engine.engineFile()).size() <= 1);
        if (fault == u"history")
            QCOMPARE(setup.engine.history().size(), 1);
    }

    void manualRetry() {
        Setup setup(R"(if [ -f "$here/allow" ]; then )" + kSucceed + "\nfi\nexit 1");
        QSignalSpy messages(&setup.engine, &DownloadEngine::message);
        await(setup.engine.retryJob(QStringLiteral("unknown")));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Retry is not available for this job."));

        await(
            setup.engine.runJob(false, QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        const QString id = setup.engine.jobs().first().id;
        QCOMPARE(setup.engine.jobs().first().state, QStringLiteral("failed"));
        writeFile(setup.home.supportDir() + QStringLiteral("/bin/allow"), "");
        await(setup.engine.retryJob(id));
        QCOMPARE(setup.engine.jobs().size(), 1);
        QCOMPARE(setup.engine.jobs().first().status, QStringLiteral("Retrying download..."));
        QCOMPARE(setup.engine.jobs().first().error, std::optional<QString>());
        const DownloadJob done = setup.waitForEnd();
        QCOMPARE(done.id, id);
        QCOMPARE(done.state, QStringLiteral("completed"));
        const int calls = static_cast<int>(fakeEngineCalls(setup.engine.engineFile()).size());
        await(setup.engine.retryJob(id)); // completed: nothing happens
        spinFor(100);
        QCOMPARE(fakeEngineCalls(setup.engine.engineFile()).size(), calls);
    }

    void progressLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("progress");
        QTest::addRow("typical") << "[download]  45.3% of  120.00MiB at  2.50MiB/s ETA 00:27"
                                 << 0.453;
        QTest::addRow("done") << "[download] 100% of 120.00MiB" << 1.0;
        QTest::addRow("clamped") << "[download] 250% weird" << 1.0;
        QTest::addRow("title starting with a percentage") << "100% Real Title" << 1.0;
        QTest::addRow("dotted digits") << "v1.2.3% x" << 0.023;
    }
    void progressLines() {
        QFETCH(QString, line);
        QFETCH(double, progress);
        ScopedEnv lineUnderTest("VIDLARK_TEST_LINE", line.toUtf8());
        Setup setup(R"(echo "$VIDLARK_TEST_LINE"; exit 0)");
        JobWatch watch;
        watch.attach(setup.engine);
        await(
            setup.engine.runJob(false, QStringLiteral("best"), QStringLiteral("https://a.com/v")));
        QCOMPARE(watch.statuses.value(1), line);
        QVERIFY(qAbs(watch.progress.value(1) - progress) < 1e-9);
        // A progress line is never taken for the title.
        QCOMPARE(setup.engine.history().first().title, QStringLiteral("https://a.com/v"));
    }
};

QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
