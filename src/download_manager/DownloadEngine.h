#pragma once

#include "download_manager/Records.h"
#include "engine/MediaInfo.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

class EngineInstaller;
class HistoryWriter;
class QFileInfo;

struct DownloadRequest {
    QString url;
    QString selector;
    bool audioOnly = false;
};

struct AttemptResult {
    bool succeeded = false;
    QString title;
    QString thumbnail;
    QString outputFile;
    QString error;
};

// Durations of the download runner; tests shorten them, the product uses the defaults.
struct EngineTimings {
    std::chrono::milliseconds watchdogPeriod{30'000};
    std::chrono::milliseconds stallLimit{480'000};
    std::chrono::milliseconds removalDelay{8'000};
    std::chrono::milliseconds passPauseUnit{2'000};
};

// The one controller behind everything that touches the engine program: working directories,
// the program file, the job list, the history, and three broadcast streams (signals carrying
// immutable snapshots).
class DownloadEngine : public QObject {
    Q_OBJECT
public:
    explicit DownloadEngine(QObject *parent = nullptr);
    ~DownloadEngine() override;

    // Paths; reading one before initialize() has set it throws.
    QString supportDir() const;
    QString binDir() const;
    QString downloadsDir() const;
    QString historyFile() const;
    QString engineFile() const;

    JobList jobs() const { return m_jobs; }
    HistoryList history() const { return m_history; }
    // True when no operation (job, update, analysis, history write) is under way.
    bool isIdle() const { return m_activeOperations == 0; }

    void setTimings(const EngineTimings &timings) { m_timings = timings; }

    QCoro::Task<> initialize();
    void dispose();
    // After dispose(): delete the engine as soon as no operation of it is under way any more.
    void releaseWhenIdle();

    QCoro::Task<> fetchEngine();
    QCoro::Task<MediaInfo> analyze(QString link);
    QCoro::Task<> enqueueDownloads(bool audioOnly, QString selector, QStringList links);
    QCoro::Task<> runJob(bool audioOnly, QString selector, QString url,
                         std::optional<QString> jobId = std::nullopt, bool isRetry = false);
    QCoro::Task<AttemptResult> runAttempt(std::optional<QString> browser, QString jobId,
                                          QString selector, QString url);
    QCoro::Task<> retryJob(QString jobId);
    QCoro::Task<> deleteHistoryEntry(QString jobId);
    QCoro::Task<> openFile(QString path);

    void updateJob(const QString &jobId, const QString &status, const JobChanges &changes = {});
    QCoro::Task<> loadHistory();
    QCoro::Task<> saveHistory();

    // The download command line of one attempt, in its fixed order.
    static QStringList downloadArguments(const std::optional<QString> &browser,
                                         const QString &selector, const QString &url,
                                         const QString &downloadsDir);

    std::optional<QFileInfo> resolveOutputFile(const QString &path) const;
    std::optional<QFileInfo> findFreshOutput(const Instant &startedAt) const;
    void scheduleJobRemoval(const QString &jobId);
    static QString newJobId();

    void postMessage(const QString &text);
    void publishJobs();
    void publishHistory();

    // Handles one output line of a download attempt; false when the line is empty once cleaned
    // (it then does not count as output). Public for the line-path benchmark.
    struct AttemptProgress {
        QString title = QStringLiteral("Preparing...");
        QString thumbnail;
        QString filePath;
        QStringList outputTail;
    };
    bool handleAttemptLine(const QString &jobId, const QString &rawLine, AttemptProgress &progress);

signals:
    void jobsPublished(const JobList &jobs);
    void historyPublished(const HistoryList &history);
    void message(const QString &text);
    // The three streams have ended (dispose).
    void streamsClosed();

    // An engine installation or update has ended, with or without success.
    void fetchFinished();

private:
    QCoro::Task<> backgroundFetch();
    QCoro::Task<AttemptResult> runAttemptSequence(QString jobId, QString url, QString selector,
                                                  bool audioOnly);
    void beginOperation() { ++m_activeOperations; }
    void endOperation();
    class OperationScope;

    QList<DownloadJob> m_jobs;
    QList<HistoryEntry> m_history;
    QHash<QString, DownloadRequest> m_retryRequests;
    bool m_disposed = false;
    std::optional<QString> m_supportDir;
    std::optional<QString> m_binDir;
    std::optional<QString> m_downloadsDir;
    std::optional<QString> m_historyFile;
    std::optional<QString> m_engineFile;
    EngineTimings m_timings;
    EngineInstaller *m_installer = nullptr;
    HistoryWriter *m_historyWriter = nullptr;
    int m_activeOperations = 0;
    bool m_releaseWhenIdle = false;
};

// Counts an operation as under way for as long as the scope lives.
class DownloadEngine::OperationScope {
public:
    explicit OperationScope(DownloadEngine *engine)
        : m_engine(engine) {
        m_engine->beginOperation();
    }
    ~OperationScope() { m_engine->endOperation(); }
    OperationScope(const OperationScope &) = delete;
    OperationScope &operator=(const OperationScope &) = delete;

private:
    DownloadEngine *m_engine;
};
