#pragma once

#include "download_manager/DownloadOptions.h"
#include "download_manager/Records.h"
#include "engine/BrowserSessions.h"
#include "engine/ProcessRunner.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class HistoryStore;
class JobBoard;

// What a job was started with; kept for manual retries.
struct DownloadRequest {
    QString url;
    DownloadOptions options;
    bool operator==(const DownloadRequest &) const = default;
};

// The outcome of one engine run. A failed one has no title, thumbnail or file; a succeeded one
// names its finished file in the job's working folder.
struct AttemptResult {
    bool succeeded = false;
    std::optional<QString> title;
    QString thumbnail;
    QString outputFile;
    QString error;
    // Subtitle files the run left beside the finished file, in the working folder.
    QStringList sideFiles;
    // Why something asked for after the download (embedding) did not happen, when the media
    // itself is complete.
    QString postprocessingProblem;
};

// Durations of the download runner; tests shorten them, the product uses the defaults.
struct EngineTimings {
    std::chrono::milliseconds watchdogPeriod{30'000};
    std::chrono::milliseconds stallLimit{480'000};
    std::chrono::milliseconds removalDelay{8'000};
    std::chrono::milliseconds passPauseUnit{2'000};
    // How long a cancelled or stalled engine run may take to stop before it is killed.
    std::chrono::milliseconds stopGrace = kDefaultStopGrace;
};

class RunControl;

// Runs download jobs, each from its start to completion or failure. A job tries the fallback
// selectors of its request, first without browser cookies and then through the browser
// sessions, in up to three passes with growing pauses between them. Each attempt is one engine
// run, followed line by line (AttemptOutput) and stopped when it stays silent past the stall
// limit. The job's row lives on the JobBoard; a completed job goes into the HistoryStore. A
// running job can be cancelled; a failed one keeps its working folder for a retry until it is
// forgotten. It stays one class although its file is past 400 lines: the passes, the attempts,
// cancelling and the finished file's move share one job's state and end in one outcome, and
// splitting them would pass that state between classes.
// A job whose engine cannot merge formats (no ffmpeg) never completes with one of them alone:
// that attempt fails, and the job's later attempts try only the alternatives of their selectors
// that give a single file; when none of those succeeds either, the job fails naming ffmpeg.
class DownloadRunner : public QObject {
    Q_OBJECT
public:
    DownloadRunner(JobBoard *jobs, HistoryStore *history, QObject *parent = nullptr);

    // Where the engine program is, the downloads folder (the default for finished files) and where
    // the Site Login sign-ins are exported (none when empty); set before the first job.
    void setPaths(const QString &engineFile, const QString &downloadsDir,
                  const QString &siteCookieFile = {});
    // Where the ffmpeg program the engine merges formats with is (FfmpegProgram::location);
    // empty when none is known (the engine then looks for one itself).
    void setFfmpegLocation(const QString &location) { m_ffmpegLocation = location; }
    // The folder the user chose for finished downloads; empty for the downloads folder. Working
    // folders stay under the downloads folder, so the chosen one never holds unfinished files.
    // A job takes the folder in force when its file is put in place.
    void setTargetFolder(const QString &folder) { m_targetFolder = folder; }
    QString targetFolder() const;
    // The most each engine run may download per second, in KiB; 0 for no limit. Runs that have
    // started keep the limit they started with.
    void setSpeedLimit(int kib) { m_speedLimitKiB = kib; }
    // The engine's options for the limit ("--limit-rate"); none for 0.
    static QStringList speedLimitArgs(int kib);
    // The folder, inside the downloads folder, that holds one working folder per job. A job
    // downloads into its own working folder (so that a retry resumes its partial files and no
    // job can take another's file), and its finished file is then moved into the downloads
    // folder under a free name.
    static QString workRoot(const QString &downloadsDir);
    // A new job's id, which also names its working folder.
    static QString newJobId();
    QString workDir(const QString &jobId) const;
    void setTimings(const EngineTimings &timings) { m_timings = timings; }

    // Runs one job to its end and never throws: every failure ends in the job's "failed"
    // state. With a job id, the job of that id runs in place (a retry, a resume, a job that
    // waited for its turn), keeping its title and thumbnail; its status is `status` then, or
    // "Retrying download..." when that is empty.
    QCoro::Task<> runJob(DownloadRequest request, std::optional<QString> jobId = std::nullopt,
                         QString status = {});
    // The request a job was last started with.
    std::optional<DownloadRequest> requestOf(const QString &jobId) const;
    // Keeps the request of a job that has not run yet (waiting, or restored from the queue
    // file), for requestOf().
    void remember(const QString &jobId, const DownloadRequest &request);
    // Every request kept, by job id.
    const QHash<QString, DownloadRequest> &requests() const { return m_requests; }
    // Whether a run of the job is under way.
    bool isRunning(const QString &jobId) const { return m_running.contains(jobId); }

    // Cancels a running job: its engine run is asked to stop (SIGTERM) and killed when it still
    // runs after the stop grace, no further attempt or pass starts, and the job ends failed with
    // the error "Cancelled" once the run has ended. Until then it shows the status
    // "Cancelling...". Its working folder stays, so that a retry continues the partial download.
    // Returns whether a running job of that id took the cancellation (not one whose file is
    // already being put in place).
    bool cancelJob(const QString &jobId);
    // Pauses a running job: its engine run is stopped as a cancel stops it (the status reads
    // "Pausing..." meanwhile), and the job ends paused, with no error, keeping its working
    // folder; running it again continues the partial download. Returns whether a running job
    // of that id took the pause.
    bool pauseJob(const QString &jobId);
    // Forgets a job that will not be retried: its request and its working folder with any
    // partial download. Nothing happens while the job runs.
    void forgetJob(const QString &jobId);

    // One engine run. Throws only when the engine cannot be started or its output not read.
    QCoro::Task<AttemptResult> runAttempt(BrowserChoice browser, QString jobId, QString selector,
                                          QString url, DownloadOptions options = {});

    // The download command line of one attempt, in its fixed order; it downloads into
    // workDir. Without an ffmpeg location, "--ffmpeg-location" is left out; siteCookies are
    // RunCookies' arguments. The options' own arguments (DownloadOptions::engineArguments) come
    // right before the selector; default options add none. The selector of `options` is not
    // used: `selector` is the attempt's.
    static QStringList commandLine(const BrowserChoice &browser, const QString &selector,
                                   const QString &url, const QString &workDir,
                                   const QString &ffmpegLocation = QString(),
                                   const QStringList &siteCookies = {},
                                   const DownloadOptions &options = {});

signals:
    // A completed job's entry has been saved in the history (or, when the save failed, is kept
    // in its list in memory).
    void historyChanged();
    // Something worth telling the user beyond the job's row, in plain words (a history entry
    // that could not be saved).
    void problem(const QString &text);

private:
    QCoro::Task<AttemptResult> runPasses(QString jobId, DownloadRequest request);
    QCoro::Task<AttemptResult> tryVariant(BrowserChoice browser, qsizetype variant, QString jobId,
                                          QString selector, QString url, DownloadOptions options);
    QCoro::Task<> complete(QString jobId, QString url, AttemptResult result);
    // Waits for the pause, or less when the job is cancelled meanwhile.
    QCoro::Task<> pauseBetweenPasses(QString jobId, std::chrono::milliseconds length);
    // Ends the job's run with a failure when it has been cancelled.
    void throwIfCancelled(const QString &jobId) const;
    void showStatus(const QString &jobId, const QString &status);

    JobBoard *m_jobs = nullptr;
    HistoryStore *m_history = nullptr;
    QString m_engineFile;
    QString m_downloadsDir;
    QString m_ffmpegLocation;
    QString m_siteCookieFile;
    QString m_targetFolder;
    int m_speedLimitKiB = 0;
    EngineTimings m_timings;
    QHash<QString, DownloadRequest> m_requests;
    // The jobs whose run is under way; each control lives in its job's run.
    QHash<QString, RunControl *> m_running;
    // The running jobs whose engine said it cannot merge formats.
    QSet<QString> m_cannotMerge;
};
