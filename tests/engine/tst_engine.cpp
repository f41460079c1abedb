#include "download_manager/DownloadEngine.h"

#include "EngineFixtures.h"
#include "Fixtures.h"
#include "RuntimeFixtures.h"
#include "base/Logging.h"
#include "engine/FfmpegLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Everything the engine sends on its three streams, in order.
struct StreamLog {
    // Each signal as "kind:payload": the message text, or the size of the published job or history
    // list.
    QStringList events;
    // Every published history list, kept so the order of its entries can be checked.
    QList<HistoryList> histories;
    void attach(DownloadEngine &engine) {
        // The engine is the context object, so these connections are dropped when the engine is
        // destroyed.
        QObject::connect(&engine, &DownloadEngine::message, &engine, [this](const QString &text) {
            events << QStringLiteral("message:") + text;
        });
        QObject::connect(&engine, &DownloadEngine::jobsPublished, &engine,
                         [this](const JobList &jobs) {
                             events << QStringLiteral("jobs:") + QString::number(jobs.size());
                         });
        QObject::connect(&engine, &DownloadEngine::historyPublished, &engine,
                         [this](const HistoryList &history) {
                             events << QStringLiteral("history:") + QString::number(history.size());
                             histories << history;
                         });
    }
};

// Two entries listed newest first (jobId "2" completed a day after "1"); the start-up test expects
// the published history to begin with jobId "2".
const QByteArray kTwoEntries =
    R"([{"jobId":"2","title":"B","thumbnail":"","outputFile":"","filesize":2,"completedAt":"2024-01-02T00:00:00.000"},)"
    R"({"jobId":"1","title":"A","thumbnail":"","outputFile":"","filesize":1,"completedAt":"2024-01-01T00:00:00.000"}])";

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    // Paths exist only after initialize, so asking for the engine file on an idle engine throws
    // Failure.
    void pathsBeforeInitializeAreAnError() {
        IdleEngine engine;
        QVERIFY_THROWS_EXCEPTION(Failure, engine.engineFile());
    }

    // With no engine in place, start-up waits for the download, so "Engine updated" comes before
    // "Local engine ready" and the file is executable when initialize returns.
    void firstStartWaitsForTheInstall() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        IdleEngine engine;
        StreamLog log;
        log.attach(engine);
        await(engine.initialize());
        QCOMPARE(log.events, (QStringList{"message:Updating engine...", "message:Engine updated",
                                          "message:Local engine ready", "jobs:0", "history:0"}));
        QVERIFY(QFileInfo(engine.engineFile()).isExecutable());
    }

    // A 404 from the release server fails start-up with the status in the error text, and no
    // engine file is left behind.
    void firstStartFailsWithTheInstallFailure() {
        TempHome home;
        ReleaseServer release;
        release.mode = ReleaseServer::Mode::NotFound;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        IdleEngine engine;
        QCOMPARE(failureOf(engine.initialize()),
                 QStringLiteral("Exception: Engine update failed (404)"));
        QVERIFY(!QFileInfo::exists(engine.engineFile()));
    }

    // The installed engine exits with 1 while yt-dlp.previous prints a version; start-up puts the
    // previous one back and takes its version from that output.
    void startUpPutsThePreviousEngineBackWhenTheInstalledOneBreaks() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        const QByteArray good = "#!/bin/sh\necho 2001.02.03\n";
        placeEngine(home.supportDir(), "#!/bin/sh\nexit 1\n");
        writeScript(home.supportDir() + QStringLiteral("/bin/yt-dlp.previous"), good);
        IdleEngine engine;
        QSignalSpy finished(&engine, &DownloadEngine::fetchFinished);
        await(engine.initialize());
        QVERIFY(engine.restoredPreviousEngine());
        QCOMPARE(readFile(engine.engineFile()), good);
        QCOMPARE(engine.engineVersion(), QStringLiteral("2001.02.03"));
        // The background update (unreachable here) ends, perhaps before the start has returned.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    }

    // Start-up looks for ffmpeg: found, its place and version are kept and nothing is said;
    // not found, there is a notice for the user. The engine's own messages stay as they were.
    void startUpLooksForFfmpeg_data() {
        // "hidden" points VIDLARK_FFMPEG_PATH at a folder that does not exist, while the working
        // ffmpeg stays in the temporary tools folder.
        QTest::addColumn<bool>("found");
        QTest::addRow("found") << true;
        QTest::addRow("hidden") << false;
    }
    void startUpLooksForFfmpeg() {
        QFETCH(bool, found);
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        placeEngine(home.supportDir(), "#!/bin/sh\necho 2001.02.03\n");
        QTemporaryDir tools;
        // The version kept is the word after "ffmpeg version" in this output: "9.9-test".
        writeScript(tools.filePath(QStringLiteral("ffmpeg")),
                    "#!/bin/sh\necho 'ffmpeg version 9.9-test Copyright'\n");
        ScopedEnv setting("VIDLARK_FFMPEG_PATH",
                          (found ? tools.path() : tools.filePath(QStringLiteral("none"))).toUtf8());
        IdleEngine engine;
        // Nothing has been looked for before start-up, so there is also no notice yet.
        QVERIFY(!engine.ffmpegLookedFor());
        QCOMPARE(engine.ffmpegNotice(), QString()); // nothing to say before start-up
        StreamLog log;
        log.attach(engine);
        QSignalSpy changed(&engine, &DownloadEngine::ffmpegChanged);
        await(engine.initialize());
        QVERIFY(engine.ffmpegLookedFor());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(engine.ffmpeg().found(), found);
        QCOMPARE(engine.ffmpeg().location, found ? tools.path() : QString());
        QCOMPARE(engine.ffmpeg().version, found ? QStringLiteral("9.9-test") : QString());
        QCOMPARE(engine.ffmpegNotice(), found ? QString() : FfmpegLocator::missingNotice());
        // The last three events are the same whether or not ffmpeg was found.
        QCOMPARE(log.events.mid(log.events.size() - 3),
                 (QStringList{"message:Local engine ready", "jobs:0", "history:0"}));
        // No event mentions ffmpeg; on failure the events are printed comma-separated.
        QVERIFY2(!log.events.join(u'\n').contains(u"ffmpeg"), qPrintable(log.events.join(u',')));

        // A later start-up looks again, and tells only of a change.
        await(engine.initialize());
        // The second look gives the same result, so ffmpegChanged is not sent again.
        QCOMPARE(changed.size(), 1);
    }

    // The background update started by initialize and the explicit fetchEngine make one download
    // between them: one asset request, one fetchFinished, and the file replaced by the served
    // asset.
    void updateDuringTheBackgroundUpdateSharesIt() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        IdleEngine engine;
        QSignalSpy finished(&engine, &DownloadEngine::fetchFinished);
        await(engine.initialize());  // starts a background update
        await(engine.fetchEngine()); // waits for it and shares its outcome
        QCOMPARE(release.assetRequests(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(readFile(engine.engineFile()), release.asset);
    }

    void startWithProgramAndHistoryPublishesInOrder() {
        TempHome home;
        ReleaseServer release;
        // An engine is already in place, so start-up does not wait; the 503 from Unavailable only
        // ends the background update.
        release.mode = ReleaseServer::Mode::Unavailable; // the background update fails quietly
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\necho old\n");
        writeFile(home.supportDir() + QStringLiteral("/history.json"), kTwoEntries);

        IdleEngine engine;
        StreamLog log;
        log.attach(engine);
        QSignalSpy updated(&engine, &DownloadEngine::fetchFinished);
        await(engine.initialize());
        QVERIFY(QFileInfo(home.supportDir() + QStringLiteral("/bin")).isDir());
        QVERIFY(QFileInfo(home.supportDir() + QStringLiteral("/downloads")).isDir());
        QCOMPARE(engine.engineFile(), home.supportDir() + QStringLiteral("/bin/yt-dlp"));
        // No "Engine updated" here, because the installed program is kept; "history:2" shows the
        // file was loaded.
        QCOMPARE(log.events, (QStringList{"message:Updating engine...",
                                          "message:Local engine ready", "jobs:0", "history:2"}));
        QCOMPARE(log.histories.first().first().jobId, QStringLiteral("2"));
        // The background update ends without a message and leaves the program alone.
        QTRY_COMPARE(updated.size(), 1);
        QCOMPARE(release.assetRequests(), 1);
        // The failed background update adds no event and leaves the old program unchanged.
        QCOMPARE(log.events.size(), 4);
        QCOMPARE(readFile(engine.engineFile()), QByteArray("#!/bin/sh\necho old\n"));
    }

    // Half-written files of an earlier run go at start-up; the history is the owner's alone.
    void startRemovesLeftoversAndKeepsTheFilesPrivate() {
        TempHome home;
        ReleaseServer release;
        release.mode = ReleaseServer::Mode::Unavailable;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        const QString support = home.supportDir();
        writeFile(support + QStringLiteral("/history.json"), kTwoEntries);
        // Group and other read rights are added so the test can see start-up remove them again.
        QFile::setPermissions(support + QStringLiteral("/history.json"),
                              QFile::permissions(support + QStringLiteral("/history.json")) |
                                  QFileDevice::ReadOther | QFileDevice::ReadGroup);
        // A history.json temporary with a suffix and a partial engine download are leftovers;
        // notes.txt is not, and stays.
        writeFile(support + QStringLiteral("/history.json.a1B2c3"), "[");
        writeFile(support + QStringLiteral("/bin/yt-dlp.download"), "partial");
        writeFile(support + QStringLiteral("/notes.txt"), "kept");

        IdleEngine engine;
        await(engine.initialize());
        QCOMPARE(QDir(support).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"history.json", "notes.txt"}));
        QCOMPARE(QDir(support + QStringLiteral("/bin")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"yt-dlp"});
        // The 0x0FFF mask keeps Qt's user, group and other bits and drops the owner bits; the
        // folder ends up 0700 and the history 0600.
        QCOMPARE(QFile::permissions(support) & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        QCOMPARE(QFile::permissions(support + QStringLiteral("/history.json")) & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(engine.history().size(), 2);
        // Waits for the background update's request so it ends inside this test.
        QTRY_COMPARE(release.assetRequests(), 1);
    }

    void backgroundUpdateFailureGoesOnlyToTheEngineLog() {
        // Engine info logging is off by default; it is switched on so the update failure's info
        // line can be matched by ignoreMessage.
        QVERIFY(!lcEngine().isInfoEnabled()); // silent unless asked for
        QLoggingCategory::setFilterRules(QStringLiteral("vidlark.engine.info=true"));
        TempHome home;
        ReleaseServer release;
        release.mode = ReleaseServer::Mode::Unavailable;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "background engine update failed:.*\\(503\\)")));
        {
            IdleEngine engine;
            await(engine.initialize());
            QTRY_COMPARE(release.assetRequests(), 1);
        }
        QLoggingCategory::setFilterRules(QString());
    }

    // Each content is unusable as history: empty, not JSON, an object instead of an array, an
    // entry that is not an object, and a filesize given as a string.
    void badHistoryFailsStartupAndKeepsTheFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("not json") << QByteArray("nope");
        QTest::addRow("object") << QByteArray(R"({"a":1})");
        QTest::addRow("non-object entry") << QByteArray("[[]]");
        QTest::addRow("string filesize") << QByteArray(R"([{"filesize":"1"}])");
    }
    void badHistoryFailsStartupAndKeepsTheFile() {
        QFETCH(QByteArray, content);
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        const QString file = home.supportDir() + QStringLiteral("/history.json");
        QDir().mkpath(home.supportDir());
        writeFile(file, content);
        IdleEngine engine;
        StreamLog log;
        log.attach(engine);
        // Start-up fails with an error naming the history. The file is left as it was, no release
        // request is made and nothing is published, so the history is read before any update
        // begins.
        const QString error = failureOf(engine.initialize());
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(QStringLiteral("history")), qPrintable(error));
        QCOMPARE(readFile(file), content);
        QCOMPARE(release.assetRequests(), 0);
        QVERIFY(log.events.isEmpty());
    }

    void nothingIsPublishedAfterDispose() {
        TempHome home;
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/none");
        IdleEngine engine;
        StreamLog log;
        log.attach(engine);
        QSignalSpy closed(&engine, &DownloadEngine::streamsClosed);
        // dispose sends streamsClosed once; a later initialize then publishes nothing on any
        // stream.
        engine.dispose();
        QCOMPARE(closed.size(), 1);
        await(engine.initialize());
        QVERIFY(log.events.isEmpty());
    }

    void deletingAnEntryRemovesAllWithItsIdAndTheFirstFile() {
        TempHome home;
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/none");
        const QString first = home.supportDir() + QStringLiteral("/downloads/first.mp4");
        const QString second = home.supportDir() + QStringLiteral("/downloads/second.mp4");
        QDir().mkpath(home.supportDir() + QStringLiteral("/downloads"));
        writeFile(first, "1");
        writeFile(second, "2");
        // Two entries share jobId "9" and point at different files, with entry "8" between them.
        writeFile(
            home.supportDir() + QStringLiteral("/history.json"),
            QStringLiteral(
                R"([{"jobId":"9","outputFile":"%1"},{"jobId":"8"},{"jobId":"9","outputFile":"%2"}])")
                .arg(first, second)
                .toUtf8());
        IdleEngine engine;
        await(engine.initialize());
        // The log is attached after start-up, so only what the deletion publishes is counted.
        StreamLog log;
        log.attach(engine);
        await(engine.deleteHistoryEntry(QStringLiteral("9")));
        QCOMPARE(engine.history().size(), 1);
        QCOMPARE(log.events, QStringList{"history:1"});
        // Both entries with id "9" go, but only the first one's file is deleted; second.mp4 stays.
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(QFileInfo::exists(second));
        // The history is rewritten with the remaining entry filled out, its missing title written
        // as "Untitled".
        QVERIFY(readFile(engine.historyFile()).startsWith(R"([{"jobId":"8","title":"Untitled")"));

        // An unknown id removes nothing yet still publishes the history again.
        await(engine.deleteHistoryEntry(QStringLiteral("nobody")));
        QCOMPARE(log.events, (QStringList{"history:1", "history:1"}));
    }

    // The engine is usable without the JavaScript runtime: start-up ends while the runtime's
    // release server has not answered yet, and the runtime arrives afterwards.
    void startDoesNotWaitForTheRuntime() {
        TempHome home;
        RuntimeServer runtime;
        // holdChecksum keeps the checksum request unanswered until releaseHeld, so start-up must
        // end without it.
        runtime.holdChecksum = true;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/none");
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        IdleEngine engine;
        StreamLog log;
        log.attach(engine);
        QSignalSpy done(&engine, &DownloadEngine::runtimeDone);
        await(engine.initialize());
        const QStringList started{"message:Updating engine...", "message:Local engine ready",
                                  "jobs:0", "history:0"};
        QCOMPARE(log.events, started);
        QTRY_COMPARE(runtime.checksumRequests(), 1);
        QVERIFY(!QFileInfo::exists(engine.runtimeFile()));

        runtime.server.releaseHeld();
        QVERIFY(done.wait(60000));
        // runtimeDone carries a message and a flag; here the flag is false after a successful
        // install.
        QCOMPARE(done.first().first().toString(), QStringLiteral("JavaScript runtime installed"));
        QCOMPARE(done.first().at(1).toBool(), false);
        QCOMPARE(engine.runtimeFile(), home.supportDir() + QStringLiteral("/bin/deno"));
        QVERIFY(QFileInfo(engine.runtimeFile()).isExecutable());
        QCOMPARE(engine.runtimeVersion(), QStringLiteral("2.5.6"));
        // Runtime news never goes into the engine's message stream.
        QCOMPARE(log.events, started);
    }

    // While no runtime is in place, every start tries again; the same failure is told once.
    void runtimeFailureIsToldOnce() {
        TempHome home;
        RuntimeServer runtime;
        // A release with no checksum file makes the runtime install fail each time it is tried.
        runtime.mode = RuntimeServer::Mode::NoChecksumFile;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/none");
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        IdleEngine engine;
        QSignalSpy done(&engine, &DownloadEngine::runtimeDone);
        // A quick answer may arrive before the start has returned: count, do not wait for one.
        await(engine.initialize());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 60000);
        await(engine.initialize());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 60000);
        QCOMPARE(runtime.checksumRequests(), 2);
        const QString told = done.at(0).first().toString();
        QVERIFY2(told.startsWith(QStringLiteral("The JavaScript runtime download could not be "
                                                "verified (the release has no checksum")),
                 qPrintable(told));
        // The first failure is told with the flag set; the second start fails the same way and
        // sends an empty message.
        QCOMPARE(done.at(0).at(1).toBool(), true);
        QCOMPARE(done.at(1).first().toString(), QString());
        QVERIFY(!QFileInfo::exists(engine.runtimeFile()));
    }

    // Both runtime leftovers, deno.download and deno.zip.download, are removed at start, leaving
    // only the engine.
    void leftoversOfTheRuntimeGoAtStart() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/none");
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        const QString bin = home.supportDir() + QStringLiteral("/bin/");
        writeFile(bin + QStringLiteral("deno.download"), "partial");
        writeFile(bin + QStringLiteral("deno.zip.download"), "partial");
        IdleEngine engine;
        await(engine.initialize());
        QCOMPARE(QDir(bin).entryList(QDir::Files), QStringList{"yt-dlp"});
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
