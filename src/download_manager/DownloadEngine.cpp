#include "download_manager/DownloadEngine.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "engine/EngineInstaller.h"
#include "engine/MediaAnalyser.h"
#include "engine/RunCookies.h"
#include "engine/RuntimeInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

void makeDirectory(const QString &path) {
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("Creation failed, path = '") + path + u'\'',
                      FailureKind::FileSystem);
}

// Removes what an earlier run left half-written: the temporary files of history writes and
// partly downloaded programs.
void removeLeftovers(const QString &supportDir, const QString &historyFile,
                     const QStringList &partialFiles) {
    const QString historyName = QFileInfo(historyFile).fileName();
    const QFileInfoList temporaries = QDir(supportDir)
                                          .entryInfoList({historyName + QStringLiteral(".??????")},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &leftover : temporaries) {
        if (!QFile::remove(leftover.filePath()))
            qCInfo(lcEngine) << "could not remove" << leftover.filePath();
    }
    for (const QString &partial : partialFiles) {
        if (QFileInfo::exists(partial) && !QFile::remove(partial))
            qCInfo(lcEngine) << "could not remove" << partial;
    }
}

} // namespace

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

DownloadEngine::DownloadEngine(QObject *parent)
    : QObject(parent)
    , m_jobs(new JobBoard(this))
    , m_history(new HistoryStore(this))
    , m_runner(new DownloadRunner(m_jobs, m_history, this))
    , m_installer(new EngineInstaller(this))
    , m_runtime(new RuntimeInstaller(this)) {
    qRegisterMetaType<JobList>();
    qRegisterMetaType<HistoryList>();
    connect(m_jobs, &JobBoard::changed, this, &DownloadEngine::publishJobs);
    connect(m_runner, &DownloadRunner::historyChanged, this, &DownloadEngine::publishHistory);
    connect(m_installer, &EngineInstaller::message, this, &DownloadEngine::postMessage);
    connect(m_installer, &EngineInstaller::finished, this, &DownloadEngine::fetchFinished);
    connect(m_installer, &EngineInstaller::installedVersionChanged, this,
            &DownloadEngine::engineVersionChanged);
    connect(m_runtime, &RuntimeInstaller::installedVersionChanged, this,
            &DownloadEngine::runtimeVersionChanged);
}

QString DownloadEngine::engineVersion() const {
    return m_installer->installedVersion();
}

QString DownloadEngine::runtimeVersion() const {
    return m_runtime->installedVersion();
}

void DownloadEngine::setRuntimeInstallerLimits(const InstallerLimits &limits) {
    m_runtime->setLimits(limits);
}

QString DownloadEngine::ffmpegNotice() const {
    return m_ffmpegLookedFor && !m_ffmpeg.found() ? FfmpegLocator::missingNotice() : QString();
}

DownloadEngine::~DownloadEngine() = default;

const DownloadEngine::Paths &DownloadEngine::paths() const {
    if (!m_paths)
        throw Failure(QStringLiteral("The engine's paths are used before initialize()"),
                      FailureKind::State);
    return *m_paths;
}

QString DownloadEngine::downloadsDir() const {
    return paths().downloadsDir;
}

QString DownloadEngine::historyFile() const {
    return paths().historyFile;
}

QString DownloadEngine::engineFile() const {
    return paths().engineFile;
}

QString DownloadEngine::runtimeFile() const {
    return paths().runtimeFile;
}

JobList DownloadEngine::jobs() const {
    return m_jobs->jobs();
}

HistoryList DownloadEngine::history() const {
    return m_history->entries();
}

void DownloadEngine::setTimings(const EngineTimings &timings) {
    m_runner->setTimings(timings);
}

QCoro::Task<> DownloadEngine::initialize() {
    OperationScope scope(this);
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        throw Failure(QStringLiteral("Unable to get application support directory"));
    const QString bin = support + QStringLiteral("/bin");
    m_paths = Paths{support + QStringLiteral("/downloads"),
                    support + QStringLiteral("/history.json"),
                    bin + QStringLiteral("/yt-dlp"),
                    RunCookies::exportedFile(support),
                    bin + u'/' + RuntimeInstaller::programName(),
                    support + QStringLiteral("/js-runtime.json")};
    makeDirectory(bin);
    makeDirectory(m_paths->downloadsDir);
    emit downloadsDirReady(m_paths->downloadsDir);
    // The history and the program are this user's alone.
    QFile::setPermissions(support,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo::exists(m_paths->historyFile))
        QFile::setPermissions(m_paths->historyFile,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!m_leftoversRemoved) {
        // Only at the first start: later starts may overlap a write or an update in progress.
        m_leftoversRemoved = true;
        removeLeftovers(support, m_paths->historyFile,
                        {m_paths->engineFile + QStringLiteral(".download"),
                         m_paths->runtimeFile + QStringLiteral(".download"),
                         m_paths->runtimeFile + QStringLiteral(".zip.download")});
    }
    removeStaleWorkFolders();
    RunCookies::removeLeftovers(m_paths->siteCookieFile);
    m_runner->setPaths(m_paths->engineFile, m_paths->downloadsDir, m_paths->siteCookieFile);
    m_history->setFile(m_paths->historyFile);
    // The history is read while ffmpeg is looked for.
    QCoro::Task<> historyLoaded = m_history->load();

    // Every analysis and download run is told where ffmpeg is.
    const FfmpegProgram ffmpeg = co_await FfmpegLocator::find(bin);
    const bool changed = !m_ffmpegLookedFor || ffmpeg.location != m_ffmpeg.location ||
                         ffmpeg.version != m_ffmpeg.version;
    m_ffmpeg = ffmpeg;
    m_ffmpegLookedFor = true;
    m_runner->setFfmpegLocation(m_ffmpeg.location);
    if (changed)
        emit ffmpegChanged();
    co_await std::move(historyLoaded);

    if (QFileInfo::exists(m_paths->engineFile)) {
        m_restoredPreviousEngine = co_await m_installer->restoreIfBroken(m_paths->engineFile);
        backgroundFetch();
    } else
        co_await fetchEngine();

    postMessage(QStringLiteral("Local engine ready"));
    publishJobs();
    publishHistory();
    // The engine is usable without the runtime: nothing waits for it.
    backgroundRuntimeUpdate();
}

void DownloadEngine::requireHistoryLoaded() const {
    m_history->requireLoaded();
}

void DownloadEngine::removeStaleWorkFolders() {
    const QDir root(DownloadRunner::workRoot(m_paths->downloadsDir));
    for (const QString &jobId : root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!m_jobs->find(jobId))
            QDir(root.filePath(jobId)).removeRecursively();
    }
}

QCoro::Task<> DownloadEngine::backgroundFetch() {
    try {
        co_await fetchEngine();
    } catch (...) {
        // The program in place stays usable; the user is not told.
        qCInfo(lcEngine) << "background engine update failed:"
                         << errorText(std::current_exception());
    }
}

QCoro::Task<> DownloadEngine::backgroundRuntimeUpdate() {
    OperationScope scope(this);
    const bool hadRuntime = QFileInfo::exists(m_paths->runtimeFile);
    QString notice;
    bool failed = false;
    try {
        const RuntimeInstaller::Outcome outcome =
            co_await m_runtime->update(m_paths->runtimeFile, m_paths->runtimeStateFile);
        if (outcome == RuntimeInstaller::Outcome::Installed)
            notice = hadRuntime ? QStringLiteral("JavaScript runtime updated")
                                : QStringLiteral("JavaScript runtime installed");
        if (outcome != RuntimeInstaller::Outcome::NotDue)
            m_runtimeFailureTold.clear();
    } catch (...) {
        failed = true;
        const std::exception_ptr error = std::current_exception();
        qCInfo(lcEngine) << "JavaScript runtime update failed:" << errorText(error);
        QString reason;
        try {
            std::rethrow_exception(error);
        } catch (const Failure &failure) {
            reason = failure.message();
        } catch (...) {
            reason = errorText(error);
        }
        if (reason != m_runtimeFailureTold) {
            m_runtimeFailureTold = reason;
            notice = reason;
        }
    }
    if (!m_disposed)
        emit runtimeDone(notice, failed);
}

void DownloadEngine::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    emit streamsClosed();
}

void DownloadEngine::releaseWhenIdle() {
    m_releaseWhenIdle = true;
    if (m_activeOperations == 0)
        deleteLater();
}

void DownloadEngine::endOperation() {
    if (--m_activeOperations == 0 && m_releaseWhenIdle)
        deleteLater();
}

void DownloadEngine::postMessage(const QString &text) {
    if (!m_disposed)
        emit message(text);
}

void DownloadEngine::publishJobs() {
    if (!m_disposed)
        emit jobsPublished(m_jobs->jobs());
}

void DownloadEngine::publishHistory() {
    if (!m_disposed)
        emit historyPublished(m_history->entries());
}

QCoro::Task<> DownloadEngine::fetchEngine() {
    OperationScope scope(this);
    co_await m_installer->install(engineFile());
}

QCoro::Task<MediaInfo> DownloadEngine::analyze(QString link) {
    OperationScope scope(this);
    const MediaAnalyser analyser(engineFile(), paths().siteCookieFile, m_ffmpeg.location);
    co_return co_await analyser.analyze(link);
}

QCoro::Task<> DownloadEngine::runJob(DownloadRequest request, std::optional<QString> jobId) {
    OperationScope scope(this);
    co_await m_runner->runJob(std::move(request), std::move(jobId));
}

QCoro::Task<> DownloadEngine::enqueueDownloads(DownloadOptions options, QStringList links) {
    for (const QString &link : std::as_const(links)) {
        DownloadRequest request{link, options};
        runJob(std::move(request), std::nullopt);
    }
    co_return;
}

QCoro::Task<> DownloadEngine::retryJob(QString jobId) {
    const std::optional<DownloadRequest> request = m_runner->requestOf(jobId);
    if (!request) {
        postMessage(QStringLiteral("Retry is not available for this job."));
        co_return;
    }
    const std::optional<DownloadJob> job = m_jobs->find(jobId);
    if (!job || !job->hasFailed())
        co_return;
    JobChanges reset;
    reset.error = QString();
    reset.outputFile = QString();
    reset.progress = 0.0;
    reset.state = JobState::Running;
    m_jobs->update(jobId, QStringLiteral("Retrying download..."), reset);
    runJob(*request, jobId);
}

QCoro::Task<> DownloadEngine::cancelJob(QString jobId) {
    m_runner->cancelJob(jobId);
    co_return;
}

QCoro::Task<> DownloadEngine::clearJob(QString jobId) {
    const std::optional<DownloadJob> job = m_jobs->find(jobId);
    if (!job || !job->hasFailed())
        co_return;
    m_jobs->remove(jobId);
    m_runner->forgetJob(jobId);
}

QCoro::Task<> DownloadEngine::deleteHistoryEntry(QString jobId) {
    OperationScope scope(this);
    const std::optional<HistoryEntry> entry = co_await m_history->remove(jobId);
    publishHistory();
    if (entry)
        m_history->deleteDownloadedFile(*entry, downloadsDir());
}
