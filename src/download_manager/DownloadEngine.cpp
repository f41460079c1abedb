#include "download_manager/DownloadEngine.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "engine/EngineInstaller.h"
#include "engine/MediaAnalyser.h"
#include "engine/ProcessRunner.h"
#include "engine/RunCookies.h"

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

// Removes what an earlier run left half-written: the temporary files of history writes and a
// partly downloaded program.
void removeLeftovers(const QString &supportDir, const QString &historyFile,
                     const QString &engineFile) {
    const QString historyName = QFileInfo(historyFile).fileName();
    const QFileInfoList temporaries = QDir(supportDir)
                                          .entryInfoList({historyName + QStringLiteral(".??????")},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &leftover : temporaries) {
        if (!QFile::remove(leftover.filePath()))
            qCInfo(lcEngine) << "could not remove" << leftover.filePath();
    }
    const QString download = engineFile + QStringLiteral(".download");
    if (QFileInfo::exists(download) && !QFile::remove(download))
        qCInfo(lcEngine) << "could not remove" << download;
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
    , m_installer(new EngineInstaller(this)) {
    qRegisterMetaType<JobList>();
    qRegisterMetaType<HistoryList>();
    connect(m_jobs, &JobBoard::changed, this, &DownloadEngine::publishJobs);
    connect(m_runner, &DownloadRunner::historyChanged, this, &DownloadEngine::publishHistory);
    connect(m_installer, &EngineInstaller::message, this, &DownloadEngine::postMessage);
    connect(m_installer, &EngineInstaller::finished, this, &DownloadEngine::fetchFinished);
    connect(m_installer, &EngineInstaller::installedVersionChanged, this,
            &DownloadEngine::engineVersionChanged);
}

QString DownloadEngine::engineVersion() const {
    return m_installer->installedVersion();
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
    m_paths =
        Paths{support + QStringLiteral("/downloads"), support + QStringLiteral("/history.json"),
              bin + QStringLiteral("/yt-dlp"), RunCookies::exportedFile(support)};
    makeDirectory(bin);
    makeDirectory(m_paths->downloadsDir);
    // The history and the program are this user's alone.
    QFile::setPermissions(support,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (QFileInfo::exists(m_paths->historyFile))
        QFile::setPermissions(m_paths->historyFile,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!m_leftoversRemoved) {
        // Only at the first start: later starts may overlap a write or an update in progress.
        m_leftoversRemoved = true;
        removeLeftovers(support, m_paths->historyFile, m_paths->engineFile);
    }
    removeStaleWorkFolders();
    RunCookies::removeLeftovers(m_paths->siteCookieFile);
    m_runner->setPaths(m_paths->engineFile, m_paths->downloadsDir, m_paths->siteCookieFile);
    m_history->setFile(m_paths->historyFile);
    m_history->load();

    // Every analysis and download run is told where ffmpeg is.
    const FfmpegProgram ffmpeg = co_await FfmpegLocator::find(bin);
    const bool changed = !m_ffmpegLookedFor || ffmpeg.location != m_ffmpeg.location ||
                         ffmpeg.version != m_ffmpeg.version;
    m_ffmpeg = ffmpeg;
    m_ffmpegLookedFor = true;
    m_runner->setFfmpegLocation(m_ffmpeg.location);
    if (changed)
        emit ffmpegChanged();

    if (QFileInfo::exists(m_paths->engineFile)) {
        m_restoredPreviousEngine = co_await m_installer->restoreIfBroken(m_paths->engineFile);
        backgroundFetch();
    } else
        co_await fetchEngine();

    postMessage(QStringLiteral("Local engine ready"));
    publishJobs();
    publishHistory();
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

QCoro::Task<> DownloadEngine::enqueueDownloads(bool audioOnly, QString selector,
                                               QStringList links) {
    for (const QString &link : std::as_const(links)) {
        DownloadRequest request{link, selector, audioOnly};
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
    if (!job || job->state != JobState::Failed)
        co_return;
    JobChanges reset;
    reset.error = QString();
    reset.outputFile = QString();
    reset.progress = 0.0;
    reset.state = JobState::Running;
    m_jobs->update(jobId, QStringLiteral("Retrying download..."), reset);
    runJob(*request, jobId);
}

QCoro::Task<> DownloadEngine::deleteHistoryEntry(QString jobId) {
    OperationScope scope(this);
    const std::optional<HistoryEntry> entry = co_await m_history->remove(jobId);
    publishHistory();
    if (entry)
        m_history->deleteDownloadedFile(*entry, downloadsDir());
}

QCoro::Task<> DownloadEngine::openFile(QString path) {
    OperationScope scope(this);
    if (path.isEmpty())
        co_return;
#ifdef Q_OS_MACOS
    const QString opener = QStringLiteral("open");
#else
    const QString opener = QStringLiteral("xdg-open");
#endif
    const QStringList arguments{path};
    // The opener starts the user's player, which must not inherit a background priority.
    co_await runToCompletion(opener, arguments, ChildPriority::Normal);
}
