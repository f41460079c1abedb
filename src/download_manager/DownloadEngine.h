#pragma once

#include "download_manager/DownloadRunner.h"
#include "download_manager/QueueFile.h"
#include "download_manager/Records.h"
#include "engine/FfmpegLocator.h"
#include "engine/MediaInfo.h"
#include "engine/ReleaseFetcher.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

class EngineInstaller;
class HistoryStore;
class JobBoard;
class JobQueue;
class QueueFile;
class RuntimeInstaller;

// The one controller behind everything that touches the engine program, and the one entry
// point for the page. It lays out the support folder (bin/yt-dlp, bin/deno, the JavaScript
// runtime that the engine finds beside itself, js-runtime.json, downloads/, history.json, and
// site-cookies.txt, the Site Login sign-ins that every engine run gets), finds the ffmpeg that
// every engine run is given (FfmpegLocator), hands every operation to the class that does it
// (EngineInstaller, RuntimeInstaller, MediaAnalyser, DownloadRunner, JobBoard, HistoryStore), and
// broadcasts three streams: the job list, the history and messages, each change as an immutable
// snapshot, nothing after dispose(). The job list is published at most once per event-loop turn,
// however many jobs changed in it. Downloads wait in line for one of a limited number of engine
// slots (JobQueue), and every unfinished job is kept in queue.json (QueueFile) so that the next
// start of the app continues it. It lives until its last operation has ended
// (releaseWhenIdle()), so that no awaited object goes away under a running flow. Each operation
// is one short method handing over to the class that does it, which is why the file may run
// somewhat past 400 lines.
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    explicit DownloadEngine(QObject *parent = nullptr);
    ~DownloadEngine() override;

    // Paths; reading one before initialize() has set it throws.
    QString downloadsDir() const;
    QString historyFile() const;
    QString engineFile() const;
    QString runtimeFile() const;
    QString queueFile() const;

    JobList jobs() const;
    HistoryList history() const;
    // True when no operation (job, update, analysis, history write) is under way.
    bool isIdle() const { return m_activeOperations == 0; }

    void setTimings(const EngineTimings &timings);
    // The installed engine program's version as it printed it; empty while unknown.
    QString engineVersion() const;
    // The ffmpeg program that start-up found; not found() until then, or when there is none.
    const FfmpegProgram &ffmpeg() const { return m_ffmpeg; }
    // Whether start-up has looked for ffmpeg.
    bool ffmpegLookedFor() const { return m_ffmpegLookedFor; }
    // What the user is told after start-up found no ffmpeg; empty when it found one.
    QString ffmpegNotice() const;
    // Whether start-up put the previous engine program back because the installed one no longer
    // ran.
    bool restoredPreviousEngine() const { return m_restoredPreviousEngine; }
    // The installed JavaScript runtime's version; empty while unknown.
    QString runtimeVersion() const;
    void setRuntimeInstallerLimits(const InstallerLimits &limits);

    // Makes the folders (and tells downloadsDirReady), at the first start puts the jobs of the
    // queue file back in the queue (and leaves their working folders), loads the history (once:
    // a later run keeps the loaded list), installs the engine
    // program when it is missing (and waits) or updates it in the background, looks for ffmpeg,
    // then publishes both lists. Once the engine is ready, installs or updates the JavaScript
    // runtime in the background (runtimeDone()), and the jobs that were running or waiting when
    // the app last ended continue.
    QCoro::Task<> initialize();
    // What the user is told after start-up found the queue file unreadable; empty otherwise.
    QString queueNotice() const { return m_queueNotice; }
    // How many downloads may run at once; more wait in line.
    void setMaxParallelDownloads(int count);
    // Where finished downloads go: the folder the user chose (checked by then with
    // DownloadFolder::problem), or the downloads folder when empty. Set from the preferences
    // when the engine is made, as are the limits.
    void setDownloadFolder(const QString &folder);
    // The folder finished downloads go into now; empty before initialize() unless one is chosen.
    QString downloadFolder() const;
    // The most each download may fetch per second, in KiB (0: no limit), from its next run on.
    void setSpeedLimit(int kib);
    // Whether a download runs or waits for its turn.
    bool hasUnfinishedDownloads() const;
    // Throws the error that kept history.json from loading, unless it has loaded; until then
    // the engine is not ready for use and nothing writes the file.
    void requireHistoryLoaded() const;
    void dispose();
    // After dispose(): delete the engine as soon as no operation of it is under way any more.
    void releaseWhenIdle();

    QCoro::Task<> fetchEngine();
    QCoro::Task<MediaInfo> analyze(QString link);
    // Analyses a link as a list, flat (MediaAnalyser::analyzeList).
    QCoro::Task<MediaInfo> analyzeList(QString link);
    // Puts one job per link in line, without waiting for them.
    QCoro::Task<> enqueueDownloads(DownloadOptions options, QStringList links);
    // Puts one job per request in line, in their order; a job shows its title (when one is
    // given) until the engine names it.
    QCoro::Task<> enqueueRequests(QList<DownloadRequest> requests, QStringList titles = {});
    QCoro::Task<> retryJob(QString jobId);
    // Stops a running job, or takes a waiting one out of line; it ends failed with the error
    // "Cancelled" and can be retried (DownloadRunner::cancelJob). Nothing for a job that
    // neither runs nor waits.
    QCoro::Task<> cancelJob(QString jobId);
    // Pauses a running job (its engine is stopped, its partial download kept) or a waiting one
    // (DownloadRunner::pauseJob); resuming puts it in line again, and it continues from the
    // bytes it has.
    QCoro::Task<> pauseJob(QString jobId);
    QCoro::Task<> resumeJob(QString jobId);
    // The same for every job that can be paused, or resumed (in the order they were queued).
    QCoro::Task<> pauseAll();
    QCoro::Task<> resumeAll();
    // Takes a failed, cancelled or paused job off the queue and deletes its partial download.
    // Nothing for a job that runs or waits.
    QCoro::Task<> clearJob(QString jobId);
    // Before the app quits: no further job starts, the queue file keeps every job that runs or
    // waits as it is (so that it continues at the next start), every engine run is stopped
    // (with what it started) and waited for, its partial download kept, and history that could
    // not be saved is tried once more.
    QCoro::Task<> shutdown();
    QCoro::Task<> deleteHistoryEntry(QString jobId);

signals:
    void jobsPublished(const JobList &jobs);
    void historyPublished(const HistoryList &history);
    void message(const QString &text);
    // The three streams have ended (dispose).
    void streamsClosed();
    // An engine installation or update has ended, with or without success.
    void fetchFinished();
    void engineVersionChanged();
    void runtimeVersionChanged();
    // A background installation or update of the JavaScript runtime has ended; `notice` says
    // in plain words what it did when that is worth telling ("JavaScript runtime installed", or
    // why it failed, each reason once, with `failed` set), otherwise it is empty.
    void runtimeDone(const QString &notice, bool failed);
    // initialize() has made the downloads folder.
    void downloadsDirReady(const QString &dir);
    // Start-up has looked for ffmpeg again.
    void ffmpegChanged();

private:
    struct Paths {
        QString downloadsDir;
        QString historyFile;
        QString engineFile;
        QString siteCookieFile;
        QString runtimeFile;
        QString runtimeStateFile;
        QString queueFile;
    };
    const Paths &paths() const;
    QCoro::Task<> backgroundFetch();
    QCoro::Task<> backgroundRuntimeUpdate();
    // Removes the working folders of jobs that no longer exist.
    void removeStaleWorkFolders();
    QCoro::Task<> runJob(DownloadRequest request, QString jobId, QString status);
    // Puts the queue file's jobs on the board; those that ran or waited go in line once the
    // engine is ready (continueRestoredJobs()).
    void restoreQueue();
    void continueRestoredJobs();
    void postMessage(const QString &text);
    void publishJobs();
    void publishJobsSoon();
    void publishHistory();
    void beginOperation() { ++m_activeOperations; }
    void endOperation();
    class OperationScope;

    JobBoard *m_jobs = nullptr;
    HistoryStore *m_history = nullptr;
    DownloadRunner *m_runner = nullptr;
    EngineInstaller *m_installer = nullptr;
    RuntimeInstaller *m_runtime = nullptr;
    JobQueue *m_queue = nullptr;
    QueueFile *m_queueFile = nullptr;
    QTimer *m_publishSoon = nullptr;
    // The queue file's jobs that continue once the engine is ready, oldest first.
    QList<QueuedJob> m_toContinue;
    QString m_queueNotice;
    bool m_queueRestored = false;
    // The last runtime failure told, so that a repeat of it is not told again.
    QString m_runtimeFailureTold;
    std::optional<Paths> m_paths;
    bool m_disposed = false;
    bool m_leftoversRemoved = false;
    bool m_restoredPreviousEngine = false;
    bool m_ffmpegLookedFor = false;
    FfmpegProgram m_ffmpeg;
    int m_activeOperations = 0;
    bool m_releaseWhenIdle = false;
};
