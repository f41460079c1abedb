#include "download_manager/DownloadEngine.h"

#include "EngineFixtures.h"
#include "FakeEngine.h"
#include "Fixtures.h"

#include "LoopbackServer.h"
#include "download_manager/QueueFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(DownloadOptions)

// Fake engine bodies (bash), kept in a file of their own.
extern const QByteArray kWaitForGo;

namespace {

// An app home with the waiting engine in place and one engine controller started on it.
struct Home {
    TempHome home;
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/x"};
    QString binDir = home.supportDir() + QStringLiteral("/bin");

    explicit Home(const QByteArray &body = kWaitForGo) {
        placeEngine(home.supportDir(), fakeEngineScript(body));
    }
    void start(DownloadEngine &engine) const {
        engine.setTimings(quickTimings());
        await(engine.initialize());
    }
    // The process id of each engine run so far, in order, and the cookie copy it was given.
    QStringList startedLines() const {
        return QString::fromUtf8(readFile(binDir + QStringLiteral("/started")))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList started() const {
        QStringList pids;
        for (const QString &line : startedLines())
            pids << line.section(u' ', 0, 0);
        return pids;
    }
    void release(const QString &pid = {}) const {
        writeFile(binDir + QStringLiteral("/go") + (pid.isEmpty() ? QString() : u'.' + pid), {});
    }
};

QList<JobState> states(const JobList &jobs) {
    QList<JobState> list;
    for (const DownloadJob &job : jobs)
        list << job.state;
    return list;
}

// The job of that link.
DownloadJob jobOf(const DownloadEngine &engine, const QString &link) {
    for (const DownloadJob &job : engine.jobs()) {
        if (job.url == link)
            return job;
    }
    throw std::runtime_error("no job of that link");
}

QueuedJobs queueOnDisk(const DownloadEngine &engine) {
    return decodeQueue(readFile(engine.queueFile()));
}

QStringList links(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("https://a.com/v") + QString::number(i);
    return list;
}

} // namespace

class TestJobQueue : public QObject {
    Q_OBJECT
private slots:
    // Start-up run again (saving the bridge address) while jobs run: the history stays loaded,
    // the cookie copies of the runs stay, and a job finishing afterwards lands in the history.
    void startupRunAgainLeavesRunningWorkAlone() {
        Home home;
        writeFile(home.home.supportDir() + QStringLiteral("/site-cookies.txt"),
                  ".a.com\tTRUE\t/\tTRUE\t0\tsid\tsecret\n");
        IdleEngine engine;
        home.start(engine);
        await(engine.enqueueDownloads({.selector = QStringLiteral("best")}, links(2)));
        QTRY_COMPARE(home.started().size(), 2);
        // The first job finishes before start-up runs again.
        home.release(home.started().first());
        QTRY_COMPARE(engine.history().size(), 1);

        QCoro::Task<> again = engine.initialize();
        QCOMPARE(engine.history().size(), 1);
        await(std::move(again));
        QCOMPARE(engine.history().size(), 1);
        const QString copy = home.startedLines().last().section(u' ', 1);
        QVERIFY(!copy.isEmpty());
        QVERIFY2(QFileInfo::exists(copy), qPrintable(copy));

        home.release();
        QTRY_COMPARE(engine.history().size(), 2);
        QTRY_VERIFY(engine.isIdle());
        QCOMPARE(decodeHistory(readFile(engine.historyFile())), engine.history());
        QCOMPARE(QDir(engine.downloadsDir()).entryList(QDir::Files).size(), 2);
    }

    // N engines at once: the other jobs wait in line, showing their place, and every slot that
    // frees starts the next in line.
    void atMostNEnginesRunAtOnce() {
        Home home;
        IdleEngine engine;
        home.start(engine);
        engine.setMaxParallelDownloads(2);
        const QStringList five = links(5);
        await(engine.enqueueDownloads({.selector = QStringLiteral("best")}, five));
        QTRY_COMPARE(home.started().size(), 2);
        QTRY_COMPARE(jobOf(engine, five.at(4)).status, QStringLiteral("Waiting... (3 in line)"));
        QCOMPARE(jobOf(engine, five.at(2)).status, QStringLiteral("Waiting... (1 in line)"));
        // The list is newest first: the last two links wait behind the third.
        QCOMPARE(states(engine.jobs()),
                 (QList<JobState>{JobState::Waiting, JobState::Waiting, JobState::Waiting,
                                  JobState::Running, JobState::Running}));
        QVERIFY(engine.hasUnfinishedDownloads());

        home.release(home.started().first());
        QTRY_COMPARE(home.started().size(), 3);
        QTRY_COMPARE(jobOf(engine, five.at(4)).status, QStringLiteral("Waiting... (2 in line)"));
        QCOMPARE(jobOf(engine, five.at(2)).state, JobState::Running);
        home.release();
        QTRY_COMPARE(engine.history().size(), 5);
        QTRY_VERIFY(!engine.hasUnfinishedDownloads());
        const QList<QByteArray> seen =
            readFile(home.binDir + QStringLiteral("/concurrency")).trimmed().split('\n');
        QCOMPARE(seen.size(), 5);
        QVERIFY(std::all_of(seen.begin(), seen.end(),
                            [](const QByteArray &count) { return count.toInt() <= 2; }));
    }

    // The queue file keeps every unfinished job; a second engine on the same support folder
    // (the next start) has them back: what ran or waited continues in its own working folder,
    // a paused job stays paused, the sweep leaves their folders, and "Clear" removes both.
    void unfinishedJobsContinueAtTheNextStart() {
        Home home;
        const QStringList three = links(3);
        const DownloadOptions options{.selector = QStringLiteral("bv*+ba/b"), .audioOnly = true};
        QString running;
        QString paused;
        {
            IdleEngine engine;
            home.start(engine);
            engine.setMaxParallelDownloads(2);
            await(engine.enqueueDownloads(options, three));
            QTRY_COMPARE(home.started().size(), 2);
            running = jobOf(engine, three.at(0)).id;
            paused = jobOf(engine, three.at(1)).id;
            await(engine.pauseJob(paused));
            QTRY_COMPARE(jobOf(engine, three.at(1)).state, JobState::Paused);
            const DownloadJob pausedJob = jobOf(engine, three.at(1));
            QCOMPARE(pausedJob.status, QStringLiteral("Paused"));
            QVERIFY(pausedJob.error.value_or(QString()).isEmpty());
            // Its slot went to the third link.
            QTRY_COMPARE(home.started().size(), 3);
            QTRY_COMPARE(queueOnDisk(engine).size(), 3);
            await(engine.shutdown());
            QVERIFY(engine.isIdle());
            // Every engine run has been stopped (each notes its end).
            QVERIFY(QDir(home.binDir + QStringLiteral("/running")).isEmpty(QDir::Files));
        }
        const QString support = home.home.supportDir();
        const QString parts = support + QStringLiteral("/downloads/.parts/");
        const QueuedJobs onDisk = decodeQueue(readFile(support + QStringLiteral("/queue.json")));
        QCOMPARE(onDisk.size(), 3);
        QCOMPARE(onDisk.at(1).job.id, paused);
        QCOMPARE(onDisk.at(1).job.state, JobState::Paused);
        QCOMPARE(onDisk.at(2).job.state, JobState::Running);
        QCOMPARE(onDisk.at(2).request, (DownloadRequest{three.at(0), options}));
        QVERIFY(QFileInfo::exists(parts + running + QStringLiteral("/clip.mp4.part")));
        QVERIFY(QDir().mkpath(parts + QStringLiteral("stale")));

        IdleEngine next;
        home.start(next);
        QVERIFY(!QFileInfo::exists(parts + QStringLiteral("stale")));
        QVERIFY(QFileInfo::exists(parts + paused + QStringLiteral("/clip.mp4.part")));
        QCOMPARE(jobOf(next, three.at(1)).state, JobState::Paused);
        QTRY_COMPARE(home.started().size(), 5);
        // The job that ran continues in its working folder.
        const QString folders =
            QString::fromUtf8(readFile(home.binDir + QStringLiteral("/folders")));
        QCOMPARE(folders.count(parts + running), 2);
        home.release();
        QTRY_COMPARE(next.history().size(), 2);
        QTRY_COMPARE(queueOnDisk(next).size(), 1);
        QCOMPARE(jobOf(next, three.at(1)).state, JobState::Paused);

        await(next.clearJob(paused));
        QVERIFY(!QFileInfo::exists(parts + paused));
        QTRY_VERIFY(queueOnDisk(next).isEmpty());
    }

    // Every choice of a job survives the queue file, so that a retry or resume after a restart
    // runs with them; a file of an older version (no such keys) reads as the plain download,
    // and values that fail the checks never reach the engine.
    void queueFileKeepsTheOptions_data() {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<DownloadOptions>("expected");
        const DownloadOptions every{
            .selector = QStringLiteral("bestaudio/best"),
            .audioOnly = true,
            .audioFormat = QStringLiteral("opus"),
            .audioQuality = 128,
            .subtitleLanguages = {QStringLiteral("en"), QStringLiteral("pt-BR")},
            .embedSubtitles = true,
            .embedMetadata = true,
            .embedThumbnail = true,
            .embedChapters = true,
            .playlistItem = 7};
        QTest::addRow("every choice")
            << QJsonDocument(every.toJson()).toJson(QJsonDocument::Compact) << every;
        QTest::addRow("older file")
            << QByteArray(R"({"selector":"best[height<=360]/best","audioOnly":false})")
            << DownloadOptions{.selector = QStringLiteral("best[height<=360]/best")};
        QTest::addRow("values that fail the checks")
            << QByteArray(R"({"selector":"b","audioOnly":true,"audioFormat":"wav;x",)"
                          R"("audioQuality":7,"subtitleLanguages":["de","--exec","a b",5],)"
                          R"("playlistItem":-3})")
            << DownloadOptions{.selector = QStringLiteral("b"),
                               .audioOnly = true,
                               .subtitleLanguages = {QStringLiteral("de")}};
    }
    void queueFileKeepsTheOptions() {
        QFETCH(QByteArray, fields);
        QFETCH(DownloadOptions, expected);
        QJsonObject job = QJsonDocument::fromJson(fields).object();
        job.insert(QStringLiteral("id"), QStringLiteral("j1"));
        job.insert(QStringLiteral("url"), QStringLiteral("https://a.com/v"));
        job.insert(QStringLiteral("state"), jobStateText(JobState::Failed));
        const QueuedJobs read = decodeQueue(QJsonDocument(QJsonArray{job}).toJson());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().request.options, expected);
        // Written again, it reads the same.
        const QHash<QString, DownloadRequest> requests{
            {QStringLiteral("j1"), read.first().request}};
        QCOMPARE(decodeQueue(encodeQueue({read.first().job}, requests)), read);
    }

    // A queue file that cannot be read stops nothing: the queue starts empty, the file is kept
    // aside, and start-up says so.
    void unreadableQueueFileIsKeptAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("not JSON") << QByteArray("[{broken");
        QTest::addRow("not a list") << QByteArray("{}");
        QTest::addRow("unknown state")
            << QByteArray("[{\"id\":\"1\",\"url\":\"https://a.com/v\",\"state\":\"flying\"}]");
        QTest::addRow("id leaving the downloads folder") << QByteArray(
            "[{\"id\":\"../../x\",\"url\":\"https://a.com/v\",\"state\":\"waiting\"}]");
    }
    void unreadableQueueFileIsKeptAside() {
        QFETCH(QByteArray, content);
        Home home;
        const QString file = home.home.supportDir() + QStringLiteral("/queue.json");
        writeFile(file, content);
        IdleEngine engine;
        home.start(engine);
        QVERIFY(engine.jobs().isEmpty());
        QCOMPARE(engine.queueNotice(),
                 QStringLiteral("The download queue could not be read; it starts empty. The "
                                "unreadable file was kept as queue.json.unreadable."));
        QCOMPARE(readFile(file + QStringLiteral(".unreadable")), content);
        QVERIFY(!QFileInfo::exists(file));
    }

    // Pause and resume with the real engine on a slow loopback line: the resumed run asks for
    // the rest of the file (a Range from where it stopped), and the finished file is the source.
    void pausedRealDownloadResumesFromItsBytes() {
        const QString engineProgram = systemEngine();
        if (engineProgram.isEmpty())
            QSKIP("the system's engine (yt-dlp) is not installed");
        QTemporaryDir media;
        const QByteArray source =
            makeTestClip(media.path() + QStringLiteral("/slow.mp4"),
                         TestClip{.size = QStringLiteral("640x360"), .seconds = 4});
        const int rate = std::max<int>(8192, static_cast<int>(source.size() / 12));
        LoopbackServer server([&source, rate](const HttpRequest &request) {
            HttpReply reply = LoopbackServer::fileReply(request, source, "video/mp4");
            reply.bytesPerSecond = rate;
            return reply;
        });
        Home home("exec " + engineProgram.toUtf8() + " \"$@\"");
        IdleEngine engine;
        home.start(engine);
        const QString link = server.url(QStringLiteral("/slow.mp4"));
        await(engine.enqueueDownloads({.selector = QStringLiteral("best")}, {link}));
        QTRY_VERIFY_WITH_TIMEOUT(jobOf(engine, link).progress >= 0.2, 120000);
        QVERIFY(jobOf(engine, link).progress < 0.9);
        const QString id = jobOf(engine, link).id;
        await(engine.pauseJob(id));
        QTRY_COMPARE_WITH_TIMEOUT(jobOf(engine, link).state, JobState::Paused, 60000);
        QVERIFY(jobOf(engine, link).error.value_or(QString()).isEmpty());
        server.clearRequests();

        await(engine.resumeJob(id));
        QTRY_COMPARE_WITH_TIMEOUT(engine.history().size(), 1, 180000);
        QCOMPARE(readFile(engine.history().first().outputFile), source);
        const bool askedForTheRest = std::any_of(
            server.requests().begin(), server.requests().end(), [](const HttpRequest &request) {
                const QByteArray range = request.headers.value("range");
                return range.startsWith("bytes=") && !range.startsWith("bytes=0-");
            });
        QVERIFY(askedForTheRest);
    }
};

QTEST_GUILESS_MAIN(TestJobQueue)
#include "tst_jobqueue.moc"
