#pragma once

#include "download_manager/DownloadRunner.h"
#include "download_manager/Records.h"
#include "engine/FfmpegLocator.h"
#include "engine/MediaInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class EngineInstaller;
class HistoryStore;
class JobBoard;

// The one controller behind everything that touches the engine program, and the one entry
// point for the page. It lays out the support folder (bin/yt-dlp, downloads/, history.json,
// and site-cookies.txt, the Site Login sign-ins that every engine run gets), finds the ffmpeg
// that every engine run is given (FfmpegLocator), hands every operation to the class that does
// it (EngineInstaller, MediaAnalyser, DownloadRunner, JobBoard, HistoryStore), and broadcasts
// three streams: the job list, the history and messages, each change as an immutable snapshot,
// nothing after dispose(). It lives until its last operation has ended (releaseWhenIdle()), so
// that no awaited object goes away under a running flow.
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    explicit DownloadEngine(QObject *parent = nullptr);
    ~DownloadEngine() override;

    // Paths; reading one before initialize() has set it throws.
    QString downloadsDir() const;
    QString historyFile() const;
    QString engineFile() const;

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

    // Makes the folders, loads the history, installs the engine program when it is missing
    // (and waits) or updates it in the background, looks for ffmpeg, then publishes both
    // lists.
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
    QCoro::Task<> enqueueDownloads(bool audioOnly, QString selector, QStringList links);
    QCoro::Task<> retryJob(QString jobId);
    QCoro::Task<> deleteHistoryEntry(QString jobId);
    // Opens a file with the system's opener.
    QCoro::Task<> openFile(QString path);

signals:
    void jobsPublished(const JobList &jobs);
    void historyPublished(const HistoryList &history);
    void message(const QString &text);
    // The three streams have ended (dispose).
    void streamsClosed();
    // An engine installation or update has ended, with or without success.
    void fetchFinished();
    void engineVersionChanged();
    // Start-up has looked for ffmpeg again.
    void ffmpegChanged();

private:
    struct Paths {
        QString downloadsDir;
        QString historyFile;
        QString engineFile;
        QString siteCookieFile;
    };
    const Paths &paths() const;
    QCoro::Task<> backgroundFetch();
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
    std::optional<Paths> m_paths;
    bool m_disposed = false;
    bool m_leftoversRemoved = false;
    bool m_restoredPreviousEngine = false;
    bool m_ffmpegLookedFor = false;
    FfmpegProgram m_ffmpeg;
    int m_activeOperations = 0;
    bool m_releaseWhenIdle = false;
};
