#pragma once

#include "download_manager/DownloadRunner.h"
#include "download_manager/Records.h"
#include "engine/FfmpegLocator.h"
#include "engine/MediaInfo.h"
#include "engine/ReleaseFetcher.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class EngineInstaller;
class HistoryStore;
class JobBoard;
class RuntimeInstaller;

// The one controller behind everything that touches the engine program, and the one entry
// point for the page. It lays out the support folder (bin/yt-dlp, bin/deno, the JavaScript
// runtime that the engine finds beside itself, js-runtime.json, downloads/, history.json, and
// site-cookies.txt, the Site Login sign-ins that every engine run gets), finds the ffmpeg that
// every engine run is given (FfmpegLocator), hands every operation to the class that does it
// (EngineInstaller, RuntimeInstaller, MediaAnalyser, DownloadRunner, JobBoard, HistoryStore), and
// broadcasts three streams: the job list, the history and messages, each change as an immutable
// snapshot, nothing after dispose(). It lives until its last operation has ended
// (releaseWhenIdle()), so that no awaited object goes away under a running flow.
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

    // Makes the folders (and tells downloadsDirReady), loads the history, installs the engine
    // program when it is missing (and waits) or updates it in the background, looks for ffmpeg,
    // then publishes both lists. Once the engine is ready, installs or updates the JavaScript
    // runtime in the background (runtimeDone()).
    QCoro::Task<> initialize();
    // Throws the error that kept history.json from loading, unless it has loaded; until then
    // the engine is not ready for use and nothing writes the file.
    void requireHistoryLoaded() const;
    void dispose();
    // After dispose(): delete the engine as soon as no operation of it is under way any more.
    void releaseWhenIdle();

    QCoro::Task<> fetchEngine();
    QCoro::Task<MediaInfo> analyze(QString link);
    // Starts one job per link, side by side, without waiting for them.
    QCoro::Task<> enqueueDownloads(DownloadOptions options, QStringList links);
    QCoro::Task<> retryJob(QString jobId);
    // Stops a running job; it ends failed with the error "Cancelled" and can be retried
    // (DownloadRunner::cancelJob). Nothing for a job that does not run.
    QCoro::Task<> cancelJob(QString jobId);
    // Takes a failed job off the queue and deletes its partial download. Nothing for a job that
    // has not failed.
    QCoro::Task<> clearJob(QString jobId);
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
    };
    const Paths &paths() const;
    QCoro::Task<> backgroundFetch();
    QCoro::Task<> backgroundRuntimeUpdate();
    // Removes the working folders of jobs that no longer exist.
    void removeStaleWorkFolders();
    QCoro::Task<> runJob(DownloadRequest request, std::optional<QString> jobId);
    void postMessage(const QString &text);
    void publishJobs();
    void publishHistory();
    void beginOperation() { ++m_activeOperations; }
    void endOperation();
    class OperationScope;

    JobBoard *m_jobs = nullptr;
    HistoryStore *m_history = nullptr;
    DownloadRunner *m_runner = nullptr;
    EngineInstaller *m_installer = nullptr;
    RuntimeInstaller *m_runtime = nullptr;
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
