#include "download_manager/DownloadEngine.h"

#include "EngineFixtures.h"
#include "FakeEngine.h"
#include "Fixtures.h"
#include "engine/FfmpegLocator.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

Q_DECLARE_METATYPE(DownloadOptions)

// Fake engine bodies (bash), kept in a file of their own.
extern const QByteArray kSucceed;
extern const QByteArray kResumable;
extern const QByteArray kFailAtOnce;

namespace {

// The kinds of the streams in a media file ("video", "audio"), one a line.
QString streamKinds(const QString &file) {
    const ProcessOutcome probe =
        await(runToCompletion(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"),
                               QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type"),
                               QStringLiteral("-of"), QStringLiteral("csv=p=0"), file}));
    return probe.stdoutText;
}

// What ffprobe says of a media file's streams: "<type>:<codec>" each, in order, with
// "+cover" for an attached picture and "@<language>" for a tagged language.
QStringList probeStreams(const QString &file) {
    const ProcessOutcome probe = await(runToCompletion(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_type,codec_name:stream_tags=language:stream_disposition="
                        "attached_pic"),
         QStringLiteral("-of"), QStringLiteral("json"), file}));
    QStringList streams;
    const QJsonArray array =
        QJsonDocument::fromJson(probe.stdoutText.toUtf8()).object().value(u"streams").toArray();
    for (const QJsonValue &value : array) {
        const QJsonObject stream = value.toObject();
        QString text =
            stream.value(u"codec_type").toString() + u':' + stream.value(u"codec_name").toString();
        if (stream.value(u"disposition").toObject().value(u"attached_pic").toInt() == 1)
            text += QStringLiteral("+cover");
        const QString language = stream.value(u"tags").toObject().value(u"language").toString();
        if (!language.isEmpty() && language != u"und")
            text += u'@' + language;
        streams << text;
    }
    return streams;
}

// The title tag of a media file's container, or empty.
QString probeTitle(const QString &file) {
    const ProcessOutcome probe =
        await(runToCompletion(QStringLiteral("ffprobe"),
                              {QStringLiteral("-v"), QStringLiteral("error"),
                               QStringLiteral("-show_entries"), QStringLiteral("format_tags=title"),
                               QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file}));
    return probe.stdoutText.trimmed();
}

// The system's engine behind a launcher that first logs its arguments next to itself the way
// fake engines do (fakeEngineCalls), with nothing but shell built-ins, so that it runs with any
// PATH.
QByteArray loggingLauncher() {
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" --end-- >> \"${0%/*}/calls.log\"\n"
           "exec " +
           systemEngine().toUtf8() + " \"$@\"\n";
}

// The calls that ran the engine with a format selector (downloads) or without (analyses).
QList<QStringList> callsWith(const QString &engineFile, const QString &option) {
    QList<QStringList> calls;
    for (const QStringList &call : fakeEngineCalls(engineFile)) {
        if (call.contains(option))
            calls << call;
    }
    return calls;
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

// An engine program put in place as it is (a whole script), with no release to update it from.
struct Installed {
    QByteArray script;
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
        engine.setTimings(quickTimings());
        await(engine.initialize());
    }

    // With the given program in place; beforeStart runs just before initialize().
    Setup(const Installed &program, const std::function<void()> &beforeStart) {
        url = std::make_unique<ScopedEnv>("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/x");
        placeEngine(home.supportDir(), program.script);
        engine.setTimings(quickTimings());
        beforeStart();
        await(engine.initialize());
    }

    DownloadJob waitForEnd(int timeoutMs = 60000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const JobList jobs = engine.jobs();
            if (!jobs.isEmpty() && !jobs.first().isActive())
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
        await(setup.engine.enqueueDownloads(
            DownloadOptions{.selector = QStringLiteral("best[height<=360]/best")}, {link}));
        const DownloadJob job = setup.waitForEnd();
        QCOMPARE(job.state, JobState::Completed);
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
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = selector}, {link}));
        const DownloadJob job = setup.waitForEnd(120000);
        QVERIFY2(job.state == JobState::Completed, qPrintable(job.error.value_or(QString())));
        const QString file = setup.engine.history().first().outputFile;
        QVERIFY2(file.endsWith(QStringLiteral(".mp4")), qPrintable(file));
        const QString kinds = streamKinds(file);
        QVERIFY2(kinds.contains(u"video") && kinds.contains(u"audio"), qPrintable(kinds));
    }

    // A video row of a page whose audio is only a stream group says "+ audio" and downloads
    // sound with the picture.
    void realEngineAddsTheGroupAudioToAVideoRow() {
        Setup setup;
        const QString link = MediaServer::instance().hlsGroupAudioUrl();
        const MediaInfo info = await(setup.engine.analyze(link));
        const QualityOption &row = info.options.at(1);
        QVERIFY2(row.label.contains(QStringLiteral("+ audio")), qPrintable(row.label));
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = row.selector}, {link}));
        const DownloadJob job = setup.waitForEnd(120000);
        QVERIFY2(job.state == JobState::Completed, qPrintable(job.error.value_or(QString())));
        const QString kinds = streamKinds(setup.engine.history().first().outputFile);
        QVERIFY2(kinds.contains(u"video") && kinds.contains(u"audio"), qPrintable(kinds));
    }

    // Merging needs ffmpeg. With none to be found (not on PATH, the setting pointing nowhere),
    // start-up says so and a video + audio download never completes with the video alone;
    // found through the setting only, it is handed to every run and the merge works.
    void realEngineMergesOnlyWithFfmpeg_data() {
        QTest::addColumn<bool>("found");
        QTest::addRow("ffmpeg hidden") << false;
        QTest::addRow("ffmpeg through the setting only") << true;
    }
    void realEngineMergesOnlyWithFfmpeg() {
        QFETCH(bool, found);
        const QString link = MediaServer::instance().hlsMasterUrl(); // made while ffmpeg is seen
        QTemporaryDir nowhere; // an empty folder: the PATH of the engine runs
        QTemporaryDir tools;   // ffmpeg and ffprobe, away from PATH
        for (const QString &name : {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe")}) {
            const QString installed = QStandardPaths::findExecutable(name);
            QVERIFY2(!installed.isEmpty(), qPrintable(name));
            QVERIFY(QFile::link(installed, tools.filePath(name)));
        }
        std::unique_ptr<ScopedEnv> setting;
        std::unique_ptr<ScopedEnv> path;
        Setup setup(Installed{loggingLauncher()}, [&] {
            setting = std::make_unique<ScopedEnv>(
                "VIDLARK_FFMPEG_PATH",
                (found ? tools.path() : nowhere.filePath(QStringLiteral("none"))).toUtf8());
            path = std::make_unique<ScopedEnv>("PATH", nowhere.path().toUtf8());
        });
        QCOMPARE(setup.engine.ffmpeg().found(), found);
        QCOMPARE(setup.engine.ffmpegNotice(), found ? QString() : FfmpegLocator::missingNotice());

        const MediaInfo info = await(setup.engine.analyze(link));
        const QString selector = info.options.at(1).selector; // 360p video + audio
        QCOMPARE(selector, QStringLiteral("765+105"));
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = selector}, {link}));
        const DownloadJob job = setup.waitForEnd(120000); // every fallback, three passes
        path.reset();                                     // ffprobe below is found on PATH again

        const QString engine = setup.engine.engineFile();
        const QList<QStringList> analyses = callsWith(engine, QStringLiteral("--dump-single-json"));
        const QList<QStringList> downloads = callsWith(engine, QStringLiteral("-f"));
        QVERIFY(!analyses.isEmpty());
        QVERIFY(!downloads.isEmpty());
        QCOMPARE(downloads.first().value(downloads.first().indexOf(QStringLiteral("-f")) + 1),
                 selector);
        for (const QStringList &call : analyses + downloads) {
            QCOMPARE(call.mid(call.size() - 2), (QStringList{"--", link}));
            const qsizetype at = call.indexOf(QStringLiteral("--ffmpeg-location"));
            if (!found) {
                QCOMPARE(at, -1);
                continue;
            }
            // Among the fixed options: after the retry counts of a download, after the fixed
            // options of an analysis.
            if (call.contains(QStringLiteral("-f")))
                QCOMPARE(call.mid(at - 2, 5),
                         (QStringList{"--extractor-retries", "10", "--ffmpeg-location",
                                      tools.path(), "--retry-sleep"}));
            else
                QCOMPARE(call.mid(at - 1, 4),
                         (QStringList{"--no-playlist", "--ffmpeg-location", tools.path(), "--"}));
        }

        if (found) {
            QVERIFY2(job.state == JobState::Completed, qPrintable(job.error.value_or(QString())));
            QCOMPARE(downloads.size(), 1);
            const QString kinds = streamKinds(setup.engine.history().first().outputFile);
            QVERIFY2(kinds.contains(u"video") && kinds.contains(u"audio"), qPrintable(kinds));
            return;
        }
        if (job.state == JobState::Completed) {
            // A fallback may complete with one file, but only one that has both.
            const QString kinds = streamKinds(setup.engine.history().first().outputFile);
            QVERIFY2(kinds.contains(u"video") && kinds.contains(u"audio"), qPrintable(kinds));
        } else {
            QCOMPARE(job.state, JobState::Failed);
            const QString error = job.error.value_or(QString());
            QVERIFY2(error.contains(QStringLiteral("ffmpeg is not installed")), qPrintable(error));
            QVERIFY(setup.engine.history().isEmpty());
        }
        // The separate formats are not left behind.
        const QDir work(setup.engine.downloadsDir() + QStringLiteral("/.parts/") + job.id);
        QCOMPARE(work.entryList({QStringLiteral("*.f[0-9]*")}, QDir::Files), QStringList());
        QCOMPARE(QDir(setup.engine.downloadsDir()).entryList(QDir::Files), QStringList());
    }

    // The same page twice: each job ends with a file of its own (never "already downloaded"),
    // and deleting one entry leaves the other's file alone.
    void realEngineKeepsEveryDownloadApart() {
        Setup setup;
        const QString link = MediaServer::instance().plainMp4Url();
        await(setup.engine.enqueueDownloads(
            DownloadOptions{.selector = QStringLiteral("bestaudio/best"), .audioOnly = true},
            {link}));
        QCOMPARE(setup.waitForEnd().state, JobState::Completed);
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            {link}));
        QTRY_COMPARE_WITH_TIMEOUT(setup.engine.history().size(), 2, 60000);
        const HistoryList history = setup.engine.history();
        const QString downloads = setup.engine.downloadsDir();
        QCOMPARE(history.at(1).outputFile, downloads + QStringLiteral("/plain.mp4"));
        QCOMPARE(history.at(0).outputFile, downloads + QStringLiteral("/plain (2).mp4"));
        for (const HistoryEntry &entry : history)
            QCOMPARE(entry.filesize, QFileInfo(entry.outputFile).size());
        QCOMPARE(QDir(downloads + QStringLiteral("/.parts"))
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());

        await(setup.engine.deleteHistoryEntry(history.at(0).jobId));
        QVERIFY(!QFileInfo::exists(history.at(0).outputFile));
        QVERIFY(QFileInfo::exists(history.at(1).outputFile));
    }

    // A folder of the user's choice: the real engine downloads at the set rate into the
    // working folder, which stays in the app's own place, and the finished file alone lands in
    // the chosen folder. Its entry keeps that folder, so Delete still finds the file there after
    // another folder has been chosen.
    void realEngineDownloadsIntoTheChosenFolder() {
        QTemporaryDir chosen;
        QTemporaryDir later;
        Setup setup(Installed{loggingLauncher()}, [] {});
        setup.engine.setDownloadFolder(chosen.path());
        setup.engine.setSpeedLimit(4096);
        const QString link = MediaServer::instance().plainMp4Url();
        await(setup.engine.enqueueDownloads(
            DownloadOptions{.selector = QStringLiteral("best[height<=360]/best")}, {link}));
        const DownloadJob job = setup.waitForEnd();
        QVERIFY2(job.state == JobState::Completed, qPrintable(job.error.value_or(QString())));

        const HistoryEntry entry = setup.engine.history().first();
        QCOMPARE(entry.outputFile, chosen.path() + QStringLiteral("/plain.mp4"));
        QCOMPARE(entry.folder, chosen.path());
        QCOMPARE(entry.filesize, QFileInfo(entry.outputFile).size());
        QCOMPARE(
            QDir(chosen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("plain.mp4")});
        QCOMPARE(QDir(setup.engine.downloadsDir()).entryList(QDir::Files), QStringList());
        const QList<QStringList> downloads =
            callsWith(setup.engine.engineFile(), QStringLiteral("-f"));
        QVERIFY(!downloads.isEmpty());
        for (const QStringList &call : downloads) {
            QCOMPARE(call.value(call.indexOf(QStringLiteral("--limit-rate")) + 1),
                     QStringLiteral("4096K"));
            QCOMPARE(call.value(call.indexOf(QStringLiteral("--paths")) + 1),
                     setup.engine.downloadsDir() + QStringLiteral("/.parts/") + job.id);
        }

        // A later choice neither moves the file nor keeps Delete from it.
        setup.engine.setDownloadFolder(later.path());
        setup.engine.setSpeedLimit(0);
        await(setup.engine.deleteHistoryEntry(entry.jobId));
        QVERIFY(!QFileInfo::exists(entry.outputFile));
    }

    // A chosen folder that is gone, or can no longer be written, fails the job with a plain
    // message naming it; once it is put right, "Retry" completes the job into it.
    void chosenFolderThatCannotBeUsedFailsTheJob_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("runs"); // engine runs before the failure
        QTest::addRow("removed before the job starts") << "removed" << 0;
        QTest::addRow("removed while the engine runs") << "removed while running" << 1;
        QTest::addRow("read-only before the job starts") << "read-only" << 0;
    }
    void chosenFolderThatCannotBeUsedFailsTheJob() {
        QFETCH(QString, when);
        QFETCH(int, runs);
        // Each run waits for the test to let it finish.
        Setup setup(QByteArray(R"(while [ ! -f "$here/go" ]; do sleep 0.05; done
)") + kSucceed);
        EngineTimings timings = quickTimings();
        timings.removalDelay = std::chrono::minutes(10);
        setup.engine.setTimings(timings);
        QTemporaryDir parent;
        const QString chosen = parent.filePath(QStringLiteral("videos"));
        QVERIFY(QDir().mkpath(chosen));
        setup.engine.setDownloadFolder(chosen);
        const QString go = setup.home.supportDir() + QStringLiteral("/bin/go");

        std::unique_ptr<QByteArray> mounted;
        const auto unmount = qScopeGuard([&mounted] {
            if (mounted)
                umount(mounted->constData());
        });
        if (when == u"removed") {
            QVERIFY(QDir(chosen).removeRecursively());
        } else if (when == u"read-only") {
            if (geteuid() != 0)
                QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            else if (mount("vidlark-test", QFile::encodeName(chosen).constData(), "tmpfs",
                           MS_RDONLY, "size=64k") == 0)
                mounted = std::make_unique<QByteArray>(QFile::encodeName(chosen));
            else
                QSKIP("cannot make a read-only folder here");
        }
        if (runs == 0)
            writeFile(go, "");
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            {QStringLiteral("https://a.com/v")}));
        if (runs == 1) {
            QTRY_COMPARE(fakeEngineCalls(setup.engine.engineFile()).size(), 1);
            QVERIFY(QDir(chosen).removeRecursively());
            writeFile(go, "");
        }
        const DownloadJob failed = setup.waitForEnd();
        QCOMPARE(failed.state, JobState::Failed);
        const QString error = failed.error.value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("The download folder ") + chosen),
                 qPrintable(error));
        QVERIFY2(error.contains(when == u"read-only" ? QStringLiteral("cannot be written to")
                                                     : QStringLiteral("no longer exists")),
                 qPrintable(error));
        QCOMPARE(fakeEngineCalls(setup.engine.engineFile()).size(), runs);
        QVERIFY(setup.engine.history().isEmpty());

        // Put right, the job completes into the folder.
        if (mounted)
            umount(std::exchange(mounted, nullptr)->constData());
        QFile::setPermissions(chosen, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        QVERIFY(QDir().mkpath(chosen));
        await(setup.engine.retryJob(failed.id));
        const DownloadJob done = setup.waitForEnd();
        QCOMPARE(done.state, JobState::Completed);
        QCOMPARE(setup.engine.history().first().outputFile, chosen + QStringLiteral("/clip.mp4"));
        QCOMPARE(readFile(chosen + QStringLiteral("/clip.mp4")).size(), 2048);
    }

    // A chosen folder on another file system (another disk) gets the whole file, and the
    // working folder goes.
    void chosenFolderOnAnotherFileSystem() {
        if (geteuid() != 0)
            QSKIP("mounting a file system needs root");
        QTemporaryDir chosen;
        const QByteArray mountPoint = QFile::encodeName(chosen.path());
        if (mount("vidlark-test", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("cannot mount a tmpfs here");
        const auto unmount = qScopeGuard([&] { umount(mountPoint.constData()); });
        Setup setup(kSucceed);
        setup.engine.setDownloadFolder(chosen.path());
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            {QStringLiteral("https://a.com/v")}));
        const DownloadJob job = setup.waitForEnd();
        QVERIFY2(job.state == JobState::Completed, qPrintable(job.error.value_or(QString())));
        QCOMPARE(
            QDir(chosen.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("clip.mp4")});
        QCOMPARE(readFile(chosen.filePath(QStringLiteral("clip.mp4"))).size(), 2048);
        QVERIFY(
            !QFileInfo::exists(setup.engine.downloadsDir() + QStringLiteral("/.parts/") + job.id));
    }

    // Audio only, converted by the engine with ffmpeg: the history points at the converted
    // file, which holds what was asked for. The cover and tags come from the page (its poster
    // and title); a container that takes no cover still completes, with what it has.
    void realEngineConvertsAndEmbeds_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<DownloadOptions>("options");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<bool>("tagged");
        MediaServer &media = MediaServer::instance();
        const DownloadOptions audio{.selector = QStringLiteral("bestaudio/best"),
                                    .audioOnly = true};
        DownloadOptions mp3 = audio;
        mp3.audioFormat = QStringLiteral("mp3");
        mp3.audioQuality = 128;
        mp3.embedThumbnail = true;
        mp3.embedMetadata = true;
        QTest::addRow("MP3 with cover and tags")
            << media.subtitledPageUrl() << mp3 << QStringLiteral("mp3")
            << QStringList{"audio:mp3", "video:png+cover"} << true;
        DownloadOptions opus = audio;
        opus.audioFormat = QStringLiteral("opus");
        opus.audioQuality = 96;
        QTest::addRow("Opus") << media.plainMp4Url() << opus << QStringLiteral("opus")
                              << QStringList{"audio:opus"} << false;
        DownloadOptions flac = audio;
        flac.audioFormat = QStringLiteral("flac");
        QTest::addRow("FLAC") << media.plainMp4Url() << flac << QStringLiteral("flac")
                              << QStringList{"audio:flac"} << false;
        const DownloadOptions webmCover{.selector = QStringLiteral("best"), .embedThumbnail = true};
        QTest::addRow("WebM takes no cover")
            << media.subtitledPageUrl(true) << webmCover << QStringLiteral("webm")
            << QStringList{"video:vp9", "audio:opus"} << false;
    }
    void realEngineConvertsAndEmbeds() {
        QFETCH(QString, link);
        QFETCH(DownloadOptions, options);
        QFETCH(QString, suffix);
        QFETCH(QStringList, streams);
        QFETCH(bool, tagged);
        Setup setup;
        await(setup.engine.enqueueDownloads(options, {link}));
        const DownloadJob job = setup.waitForEnd(120000);
        QVERIFY2(job.state == JobState::Completed, qPrintable(job.error.value_or(job.status)));
        const HistoryEntry entry = setup.engine.history().first();
        QCOMPARE(QFileInfo(entry.outputFile).suffix(), suffix);
        QCOMPARE(QFileInfo(entry.outputFile).path(), setup.engine.downloadsDir());
        QCOMPARE(entry.filesize, QFileInfo(entry.outputFile).size());
        QCOMPARE(probeStreams(entry.outputFile), streams);
        if (tagged)
            QCOMPARE(probeTitle(entry.outputFile), entry.title);
        // Nothing else is left: no source file, no still image.
        QCOMPARE(QDir(setup.engine.downloadsDir()).entryList(QDir::Files),
                 QStringList{QFileInfo(entry.outputFile).fileName()});
    }

    // Subtitles the page lists (two <track> elements) go into an MP4, or beside it under its
    // name.
    void realEngineFetchesSubtitles_data() {
        QTest::addColumn<bool>("embed");
        QTest::addColumn<QStringList>("streams");
        QTest::addColumn<QStringList>("besideFile");
        QTest::addRow("embedded") << true
                                  << QStringList{"video:h264", "audio:aac", "subtitle:mov_text@eng",
                                                 "subtitle:mov_text@deu"}
                                  << QStringList{};
        QTest::addRow("beside the file")
            << false << QStringList{"video:h264", "audio:aac"} << QStringList{".de.vtt", ".en.vtt"};
    }
    void realEngineFetchesSubtitles() {
        QFETCH(bool, embed);
        QFETCH(QStringList, streams);
        QFETCH(QStringList, besideFile);
        Setup setup;
        const DownloadOptions options{
            .selector = QStringLiteral("best"),
            .subtitleLanguages = {QStringLiteral("en"), QStringLiteral("de")},
            .embedSubtitles = embed};
        await(setup.engine.enqueueDownloads(options, {MediaServer::instance().subtitledPageUrl()}));
        QCOMPARE(setup.waitForEnd(120000).state, JobState::Completed);
        const QString file = setup.engine.history().first().outputFile;
        QCOMPARE(probeStreams(file), streams);
        const QString stem = QFileInfo(file).completeBaseName();
        QStringList expected{QFileInfo(file).fileName()};
        for (const QString &end : besideFile)
            expected << stem + end;
        expected.sort();
        QCOMPARE(QDir(setup.engine.downloadsDir()).entryList(QDir::Files, QDir::Name), expected);
    }

    // Chosen entries of a list (a feed): one job each, by its place in the list, each ending
    // with the entry's own title and file.
    void realEngineDownloadsChosenEntriesOfAList() {
        Setup setup;
        const QString feed = MediaServer::instance().feedUrl(5);
        QList<DownloadRequest> requests;
        for (const int item : {2, 4})
            requests.append(DownloadRequest{
                feed, DownloadOptions{.selector = QStringLiteral("best"), .playlistItem = item}});
        await(setup.engine.enqueueRequests(
            requests, {QStringLiteral("Episode 2"), QStringLiteral("Episode 4")}));
        QCOMPARE(setup.engine.jobs().size(), 2);
        QCOMPARE(setup.engine.jobs().first().title, QStringLiteral("Episode 4"));
        QTRY_COMPARE_WITH_TIMEOUT(setup.engine.history().size(), 2, 120000);
        QStringList titles;
        for (const HistoryEntry &entry : setup.engine.history()) {
            titles << entry.title;
            QCOMPARE(QFileInfo(entry.outputFile).fileName(), entry.title + QStringLiteral(".mp4"));
        }
        titles.sort();
        QCOMPARE(titles, (QStringList{"Episode 2", "Episode 4"}));
    }

    void workFoldersOfGoneJobsAreRemovedAtStart() {
        Setup setup(kSucceed);
        const QString stale = setup.engine.downloadsDir() + QStringLiteral("/.parts/123");
        QDir().mkpath(stale);
        writeFile(stale + QStringLiteral("/clip.mp4.part"), "x");
        IdleEngine again;
        await(again.initialize());
        QVERIFY(!QFileInfo::exists(stale));
    }

    void batchRunsSideBySideNewestOnTop() {
        // Each run waits (bounded) until all three have started: only runs side by side get
        // past the barrier in time, and the log then holds every start before any end.
        Setup setup(QByteArray(R"sh(echo start >> "$here/order.log"
for i in $(seq 1 600); do
  [ "$(grep -c start "$here/order.log")" -ge 3 ] && break
  sleep 0.05
done
echo end >> "$here/order.log")sh") +
                    kSucceed);
        const QStringList links{"https://a.com/1", "https://a.com/2", "https://a.com/3"};
        await(setup.engine.enqueueDownloads(
            DownloadOptions{.selector = QStringLiteral("x"), .audioOnly = true}, links));
        QCOMPARE(setup.engine.jobs().size(), 3);
        QCOMPARE(setup.engine.jobs().first().url, QStringLiteral("https://a.com/3"));
        QCOMPARE(setup.engine.jobs().first().status, QStringLiteral("Starting engine..."));
        QTRY_VERIFY_WITH_TIMEOUT(setup.engine.history().size() == 3, 60000);
        const QString order =
            QString::fromUtf8(readFile(setup.home.supportDir() + QStringLiteral("/bin/order.log")));
        QCOMPARE(order, QStringLiteral("start\nstart\nstart\nend\nend\nend\n"));
        // Audio-only jobs ask for the audio selector whatever was requested.
        QVERIFY(fakeEngineCalls(setup.engine.engineFile())
                    .first()
                    .contains(QStringLiteral("bestaudio/best")));
    }

    void manualRetry() {
        Setup setup(R"(if [ -f "$here/allow" ]; then )" + kSucceed + "\nfi\nexit 1");
        EngineTimings timings = quickTimings();
        timings.removalDelay = std::chrono::minutes(10); // the completed job stays to be looked at
        setup.engine.setTimings(timings);
        QSignalSpy messages(&setup.engine, &DownloadEngine::message);
        await(setup.engine.retryJob(QStringLiteral("unknown")));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().first().toString(),
                 QStringLiteral("Retry is not available for this job."));

        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            {QStringLiteral("https://a.com/v")}));
        const QString id = setup.waitForEnd().id;
        QCOMPARE(setup.engine.jobs().first().state, JobState::Failed);
        writeFile(setup.home.supportDir() + QStringLiteral("/bin/allow"), "");
        await(setup.engine.retryJob(id));
        QCOMPARE(setup.engine.jobs().size(), 1);
        QCOMPARE(setup.engine.jobs().first().status, QStringLiteral("Retrying download..."));
        QCOMPARE(setup.engine.jobs().first().error, std::optional<QString>());
        const DownloadJob done = setup.waitForEnd();
        QCOMPARE(done.id, id);
        QCOMPARE(done.state, JobState::Completed);
        // Completed: nothing happens. A retry would have put the job back to running at once,
        // before its engine starts.
        await(setup.engine.retryJob(id));
        QCOMPARE(setup.engine.jobs().first().state, JobState::Completed);
        QCOMPARE(setup.engine.jobs().first().status, QStringLiteral("Completed"));
    }

    // Retry after Cancel continues the partial download in the same working folder.
    void retryAfterCancelResumes() {
        Setup setup(kResumable);
        EngineTimings timings = quickTimings();
        timings.removalDelay = std::chrono::minutes(10);
        setup.engine.setTimings(timings);
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            {QStringLiteral("https://a.com/v")}));
        const QString id = setup.engine.jobs().first().id;
        QTRY_COMPARE(setup.engine.jobs().first().progress, 0.5);
        await(setup.engine.cancelJob(id));
        const DownloadJob cancelled = setup.waitForEnd();
        QCOMPARE(cancelled.state, JobState::Cancelled);
        QCOMPARE(cancelled.error, std::optional<QString>(QStringLiteral("Cancelled")));
        QCOMPARE(fakeEngineCalls(setup.engine.engineFile()).size(), 1);

        await(setup.engine.retryJob(id));
        const DownloadJob done = setup.waitForEnd();
        QCOMPARE(done.id, id);
        QCOMPARE(done.state, JobState::Completed);
        const QList<QStringList> calls = fakeEngineCalls(setup.engine.engineFile());
        QCOMPARE(calls.size(), 2);
        const QString workDir = setup.engine.downloadsDir() + QStringLiteral("/.parts/") + id;
        for (const QStringList &call : calls) {
            QVERIFY(call.contains(QStringLiteral("--continue")));
            QCOMPARE(call.value(call.indexOf(QStringLiteral("--paths")) + 1), workDir);
        }
        const HistoryEntry entry = setup.engine.history().first();
        QCOMPARE(readFile(entry.outputFile), QByteArray("first half,second half"));
        QVERIFY(!QFileInfo::exists(workDir));
    }

    void clearTakesOnlyFailedJobsOffTheQueue() {
        Setup setup(QByteArray(R"(if [ "$calls" -gt 1 ]; then sleep 600 & wait; fi
)") + kFailAtOnce);
        EngineTimings timings = quickTimings();
        timings.passPauseUnit = std::chrono::milliseconds(0);
        setup.engine.setTimings(timings);
        await(setup.engine.enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                            {QStringLiteral("https://a.com/1")}));
        // The first run fails; the ones after it wait to be stopped.
        const QString id = setup.engine.jobs().first().id;
        const QString workDir = setup.engine.downloadsDir() + QStringLiteral("/.parts/") + id;
        QTRY_VERIFY(fakeEngineCalls(setup.engine.engineFile()).size() == 2);
        await(setup.engine.clearJob(id)); // running: stays
        QCOMPARE(setup.engine.jobs().size(), 1);
        await(setup.engine.cancelJob(id));
        QCOMPARE(setup.waitForEnd().state, JobState::Cancelled);
        QVERIFY(QFileInfo::exists(workDir));

        QSignalSpy published(&setup.engine, &DownloadEngine::jobsPublished);
        await(setup.engine.clearJob(id));
        QVERIFY(setup.engine.jobs().isEmpty());
        // The list goes out once, at the end of the event loop's turn.
        QTRY_COMPARE(published.size(), 1);
        QVERIFY(published.first().first().value<JobList>().isEmpty());
        QVERIFY(!QFileInfo::exists(workDir));
        // A cleared job cannot be retried.
        QSignalSpy messages(&setup.engine, &DownloadEngine::message);
        await(setup.engine.retryJob(id));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(fakeEngineCalls(setup.engine.engineFile()).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestDownloads)
#include "tst_downloads.moc"
