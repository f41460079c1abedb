/*
 * Owns and wires the download machinery (job board, history store, runner, engine and runtime
 * installers, job queue and queue file) and turns their signals into the engine's own job lists,
 * history and messages. initialize() must run before paths() or anything built on it: it creates
 * folders, clears leftovers once, restores the saved queue, finds ffmpeg, loads the history,
 * installs or restores the program, then restarts restored jobs. User actions go by job id to the
 * queue when the job waits there, otherwise to the runner. Long tasks hold an OperationScope, so
 * releaseWhenIdle() deletes the object only after the last one ends, and dispose() stops messages,
 * job lists, history and runtime reports.
 */
#include "download_manager/DownloadEngine.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "base/Preferences.h"
#include "download_manager/HistoryStore.h"
#include "download_manager/JobBoard.h"
#include "download_manager/JobQueue.h"
#include "engine/EngineInstaller.h"
#include "engine/MediaAnalyser.h"
#include "engine/RunCookies.h"
#include "engine/RuntimeInstaller.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>

namespace {

// Throws a FileSystem Failure naming the path when the folder cannot be made; a folder that
// already exists counts as made.
void makeDirectory(const QString &path) {
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("Creation failed, path = '") + path + u'\'',
                      FailureKind::FileSystem);
}

// Removes what an earlier run left half-written: the temporary files of history writes and
// partly downloaded programs.
void removeLeftovers(const QString &supportDir, const QString &historyFile,
                     const QStringList &partialFiles) {
    // Temporaries are the history file's name, a dot and exactly six characters, such as
    // history.json.Ab12Cd; the pattern's six '?' match no other length.
    const QString historyName = QFileInfo(historyFile).fileName();
    const QFileInfoList temporaries = QDir(supportDir)
                                          .entryInfoList({historyName + QStringLiteral(".??????")},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &leftover : temporaries) {
        if (!QFile::remove(leftover.filePath()))
            qCInfo(lcEngine) << "could not remove" << leftover.filePath();
    }
    for (const QString &partial : partialFiles) {
        // A partial file that is already gone is skipped; one that cannot be removed is only
        // logged, never thrown.
        if (QFileInfo::exists(partial) && !QFile::remove(partial))
            qCInfo(lcEngine) << "could not remove" << partial;
    }
}

// A finished task, so that initialize can await the same variable whether or not the history still
// needs loading.
QCoro::Task<> alreadyDone() {
    co_return;
}

} // namespace

// Counts an operation as under way for as long as the scope lives.
class DownloadEngine::OperationScope {
public:
    // Each scope adds one to the engine's operation count and takes it off when destroyed, also
    // when the coroutine holding it throws; copying is deleted so that no scope ends twice.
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

// The runner and the queue take m_jobs and m_history, so those must already be built when their
// initializers run; the queue starts each job through runJob, which counts the run as an
// operation.
DownloadEngine::DownloadEngine(QObject *parent)
    : QObject(parent)
    , m_jobs(new JobBoard(this))
    , m_history(new HistoryStore(this))
    , m_runner(new DownloadRunner(m_jobs, m_history, this))
    , m_installer(new EngineInstaller(this))
    , m_runtime(new RuntimeInstaller(this))
    , m_queue(new JobQueue(
          m_jobs,
          [this](DownloadRequest request, QString jobId, QString status) {
              return runJob(std::move(request), std::move(jobId), std::move(status));
          },
          this))
    , m_queueFile(
          new QueueFile([this] { return std::pair(m_jobs->jobs(), m_runner->requests()); }, this))
    , m_publishSoon(new QTimer(this)) {
    qRegisterMetaType<JobList>();
    qRegisterMetaType<HistoryList>();
    m_queue->setLimit(Preferences::parallelDownloads());
    m_runner->setSpeedLimit(Preferences::speedLimitKiB());
    m_runner->setTargetFolder(Preferences::downloadFolder());
    // However many jobs change in one turn of the event loop, the list goes out once.
    m_publishSoon->setSingleShot(true);
    m_publishSoon->setInterval(0);
    // publishJobs stops the timer, so a direct publish also cancels the pending one.
    connect(m_publishSoon, &QTimer::timeout, this, &DownloadEngine::publishJobs);
    connect(m_jobs, &JobBoard::changed, this, &DownloadEngine::publishJobsSoon);
    // Progress is not worth a write; a job's state is.
    connect(m_jobs, &JobBoard::lastingChange, m_queueFile, &QueueFile::saveSoon);
    connect(m_runner, &DownloadRunner::historyChanged, this, &DownloadEngine::publishHistory);
    connect(m_runner, &DownloadRunner::problem, this, &DownloadEngine::postMessage);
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
    // Empty until the first search has run, so no notice shows before initialize has looked for
    // ffmpeg.
    return m_ffmpegLookedFor && !m_ffmpeg.found() ? FfmpegLocator::missingNotice() : QString();
}

DownloadEngine::~DownloadEngine() = default;

const DownloadEngine::Paths &DownloadEngine::paths() const {
    // Every path getter below goes through here and so throws a State Failure before initialize
    // has set the paths.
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

QString DownloadEngine::queueFile() const {
    return paths().queueFile;
}

void DownloadEngine::setMaxParallelDownloads(int count) {
    m_queue->setLimit(count);
}

void DownloadEngine::setDownloadFolder(const QString &folder) {
    m_runner->setTargetFolder(folder);
}

QString DownloadEngine::downloadFolder() const {
    return m_runner->targetFolder();
}

void DownloadEngine::setSpeedLimit(int kib) {
    m_runner->setSpeedLimit(kib);
}

bool DownloadEngine::hasUnfinishedDownloads() const {
    return m_queue->runningCount() > 0 || m_queue->waitingCount() > 0;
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

// May run more than once: the two flags make the leftover removal and the queue restore happen
// only on the first call, while folders, permissions, ffmpeg and the program are checked each
// time.
QCoro::Task<> DownloadEngine::initialize() {
    OperationScope scope(this);
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        throw Failure(tr("Unable to get application support directory"));
    const QString bin = support + QStringLiteral("/bin");
    m_paths = Paths{support + QStringLiteral("/downloads"),
                    support + QStringLiteral("/history.json"),
                    bin + QStringLiteral("/yt-dlp"),
                    RunCookies::exportedFile(support),
                    bin + u'/' + RuntimeInstaller::programName(),
                    support + QStringLiteral("/js-runtime.json"),
                    support + QStringLiteral("/queue.json")};
    // Making bin also makes the support folder, which the permission change below needs to exist.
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
        // Only at the first start: later starts (saving the bridge address runs start-up again)
        // may overlap a write, an update, an analysis or a download in progress, whose private
        // cookie copies and working folders are in use.
        m_leftoversRemoved = true;
        removeLeftovers(support, m_paths->historyFile,
                        {m_paths->engineFile + QStringLiteral(".download"),
                         m_paths->runtimeFile + QStringLiteral(".download"),
                         m_paths->runtimeFile + QStringLiteral(".zip.download")});
        RunCookies::removeLeftovers(m_paths->siteCookieFile);
    }
    if (!m_queueRestored) {
        // Before the sweep: it leaves the working folders of the jobs on the board.
        m_queueRestored = true;
        // The file is set before restoreQueue because its load reads from it.
        m_queueFile->setFile(m_paths->queueFile);
        restoreQueue();
    }
    removeStaleWorkFolders();
    m_runner->setPaths(m_paths->engineFile, m_paths->downloadsDir, m_paths->siteCookieFile);
    m_history->setFile(m_paths->historyFile);
    // The history is read while ffmpeg is looked for, once: a loaded history is the truth in
    // memory, and reading the file again would drop what a job completing meanwhile adds.
    QCoro::Task<> historyLoaded = m_history->isLoaded() ? alreadyDone() : m_history->load();

    // Every analysis and download run is told where ffmpeg is.
    const FfmpegProgram ffmpeg = co_await FfmpegLocator::find(bin);
    // True on the first search and whenever the location or version differs from the last one;
    // only then does ffmpegChanged go out.
    const bool changed = !m_ffmpegLookedFor || ffmpeg.location != m_ffmpeg.location ||
                         ffmpeg.version != m_ffmpeg.version;
    m_ffmpeg = ffmpeg;
    m_ffmpegLookedFor = true;
    m_runner->setFfmpegLocation(m_ffmpeg.location);
    if (changed)
        emit ffmpegChanged();
    co_await std::move(historyLoaded);

    // With a program on disk, a broken one is restored and the update runs in the background
    // without holding start-up; with none, initialize waits for the download, and a failure there
    // reaches the caller.
    if (QFileInfo::exists(m_paths->engineFile)) {
        m_restoredPreviousEngine = co_await m_installer->restoreIfBroken(m_paths->engineFile);
        backgroundFetch();
    } else
        co_await fetchEngine();

    postMessage(tr("Local engine ready"));
    publishJobs();
    publishHistory();
    // Runs only after the history is loaded, so a restored job already recorded as complete is
    // dropped instead of downloaded again.
    continueRestoredJobs();
    // The engine is usable without the runtime: nothing waits for it.
    backgroundRuntimeUpdate();
}

void DownloadEngine::requireHistoryLoaded() const {
    m_history->requireLoaded();
}

void DownloadEngine::removeStaleWorkFolders() {
    // Each folder under the work root is named by a job id; a folder whose job is not on the board
    // is removed with all it contains.
    const QDir root(DownloadRunner::workRoot(m_paths->downloadsDir));
    for (const QString &jobId : root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!m_jobs->find(jobId))
            QDir(root.filePath(jobId)).removeRecursively();
    }
}

void DownloadEngine::restoreQueue() {
    // A load problem is kept in m_queueNotice; whatever jobs the load returned are still put on
    // the board.
    QueueFile::Loaded loaded = m_queueFile->load();
    m_queueNotice = loaded.problem;
    JobList jobs;
    jobs.reserve(loaded.jobs.size());
    // The file lists the newest first; the board puts each job on top, and the line starts
    // with the oldest.
    for (auto it = loaded.jobs.crbegin(); it != loaded.jobs.crend(); ++it) {
        DownloadJob job = it->job;
        m_runner->remember(job.id, it->request);
        switch (job.state) {
        case JobState::Waiting:
        case JobState::Running:
            // Unless the user paused it, a job that ran continues from the bytes it has.
            job.state = JobState::Waiting;
            job.status = QStringLiteral("Waiting...");
            job.error.reset();
            m_toContinue.append(*it);
            break;
        case JobState::Paused:
            job.status = DownloadJob::pausedStatus;
            break;
        // A job caught mid-cancel has no run left to finish the cancel, so it is recorded as
        // cancelled.
        case JobState::Cancelling:
            job.state = JobState::Cancelled;
            job.error = DownloadJob::cancelledError;
            job.status = QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Failed"));
            break;
        case JobState::Completed:
        case JobState::Failed:
        case JobState::Cancelled:
            job.status = QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Failed"));
            break;
        }
        jobs.append(job);
    }
    m_jobs->putAll(jobs);
}

void DownloadEngine::continueRestoredJobs() {
    // A job whose entry made it into the history completed just before the app ended, whatever
    // the queue file last said.
    QSet<QString> completed;
    // The ids of every history entry, checked against each job waiting to continue.
    for (const HistoryEntry &entry : m_history->entries())
        completed.insert(entry.jobId);
    // std::exchange empties m_toContinue, so a later call continues nothing again. A job is
    // enqueued only while it is still on the board and Waiting, so one the user paused or cleared
    // in the meantime stays as it is.
    for (const QueuedJob &queued : std::exchange(m_toContinue, {})) {
        if (completed.contains(queued.job.id)) {
            m_jobs->remove(queued.job.id);
            continue;
        }
        const std::optional<DownloadJob> job = m_jobs->find(queued.job.id);
        if (job && job->state == JobState::Waiting)
            m_queue->enqueue(
                queued.job.id, queued.request,
                QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Resuming download...")));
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

// The notice is empty when nothing was installed. A failure is told once per distinct reason: the
// same reason on a later run is only logged, and any outcome other than NotDue forgets the last
// reason told.
QCoro::Task<> DownloadEngine::backgroundRuntimeUpdate() {
    OperationScope scope(this);
    const bool hadRuntime = QFileInfo::exists(m_paths->runtimeFile);
    QString notice;
    bool failed = false;
    try {
        const RuntimeInstaller::Outcome outcome =
            co_await m_runtime->update(m_paths->runtimeFile, m_paths->runtimeStateFile);
        if (outcome == RuntimeInstaller::Outcome::Installed)
            notice =
                hadRuntime ? tr("JavaScript runtime updated") : tr("JavaScript runtime installed");
        if (outcome != RuntimeInstaller::Outcome::NotDue)
            m_runtimeFailureTold.clear();
    } catch (...) {
        failed = true;
        const std::exception_ptr error = std::current_exception();
        qCInfo(lcEngine) << "JavaScript runtime update failed:" << errorText(error);
        QString reason;
        // Rethrown only to tell a Failure, whose message is used, from any other exception, which
        // errorText describes.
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

// Only the first call emits streamsClosed; later calls return at once.
void DownloadEngine::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    emit streamsClosed();
}

// With nothing under way the delete is scheduled now; otherwise the endOperation that brings the
// count to zero schedules it.
void DownloadEngine::releaseWhenIdle() {
    m_releaseWhenIdle = true;
    if (m_activeOperations == 0)
        deleteLater();
}

void DownloadEngine::endOperation() {
    // deleteLater defers the delete to the event loop, so the object outlives the code that is
    // still running when the last scope ends.
    if (--m_activeOperations == 0 && m_releaseWhenIdle)
        deleteLater();
}

void DownloadEngine::postMessage(const QString &text) {
    if (!m_disposed)
        emit message(text);
}

void DownloadEngine::publishJobs() {
    m_publishSoon->stop();
    if (!m_disposed)
        emit jobsPublished(m_jobs->jobs());
}

void DownloadEngine::publishJobsSoon() {
    // A timer already running is left alone, so several changes in one pass give one publish.
    if (!m_disposed && !m_publishSoon->isActive())
        m_publishSoon->start();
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
    // engineFile() and paths() throw before initialize, so an analysis then fails instead of
    // running without a program.
    const MediaAnalyser analyser(engineFile(), paths().siteCookieFile, m_ffmpeg.location);
    co_return co_await analyser.analyze(link);
}

QCoro::Task<> DownloadEngine::runJob(DownloadRequest request, QString jobId, QString status) {
    OperationScope scope(this);
    co_await m_runner->runJob(std::move(request), std::move(jobId), std::move(status));
}

QCoro::Task<MediaInfo> DownloadEngine::analyzeList(QString link) {
    OperationScope scope(this);
    const MediaAnalyser analyser(engineFile(), paths().siteCookieFile, m_ffmpeg.location);
    co_return co_await analyser.analyzeList(link);
}

QCoro::Task<> DownloadEngine::enqueueDownloads(DownloadOptions options, QStringList links) {
    QList<DownloadRequest> requests;
    requests.reserve(links.size());
    for (const QString &link : std::as_const(links))
        requests.append(DownloadRequest{link, options});
    co_await enqueueRequests(std::move(requests));
}

QCoro::Task<> DownloadEngine::enqueueRequests(QList<DownloadRequest> requests, QStringList titles) {
    JobList added;
    added.reserve(requests.size());
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const DownloadRequest &request = requests.at(i);
        // Draws new ids until one is neither a remembered request nor on the board.
        QString id = DownloadRunner::newJobId();
        while (m_runner->requests().contains(id) || m_jobs->stateOf(id))
            id = DownloadRunner::newJobId();
        m_runner->remember(id, request);
        DownloadJob job{.id = id,
                        .state = JobState::Waiting,
                        .url = request.url,
                        .status = QStringLiteral("Waiting...")};
        // A title is used only where the titles list has a non-empty one at the same index; the
        // others keep no title until the engine reports one.
        if (i < titles.size() && !titles.at(i).isEmpty())
            job.title = titles.at(i);
        added.append(job);
    }
    // All jobs go on the board in one call before any is enqueued, so each one is on the board
    // before the queue can start it.
    m_jobs->putAll(added);
    for (qsizetype i = 0; i < added.size(); ++i)
        m_queue->enqueue(added.at(i).id, requests.at(i),
                         QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Starting engine...")));
    co_return;
}

QCoro::Task<> DownloadEngine::retryJob(QString jobId) {
    // Needs the remembered request: without it the user gets a message; a job that has not failed
    // is left as it is.
    const std::optional<DownloadRequest> request = m_runner->requestOf(jobId);
    if (!request) {
        postMessage(tr("Retry is not available for this job."));
        co_return;
    }
    const std::optional<DownloadJob> job = m_jobs->find(jobId);
    if (!job || !job->hasFailed())
        co_return;
    // Error, output file and progress are cleared so the row starts over before the queue picks
    // the job up.
    JobChanges reset;
    reset.error = QString();
    reset.outputFile = QString();
    reset.progress = 0.0;
    m_jobs->update(jobId, QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Retrying download...")),
                   reset);
    m_queue->enqueue(jobId, *request,
                     QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Retrying download...")));
}

QCoro::Task<> DownloadEngine::cancelJob(QString jobId) {
    // A job still waiting is taken out of the queue and marked cancelled here; for any other, the
    // runner is asked to cancel it.
    if (m_queue->takeOut(jobId)) {
        JobChanges cancelled;
        cancelled.state = JobState::Cancelled;
        cancelled.error = DownloadJob::cancelledError;
        m_jobs->update(jobId, QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Failed")),
                       cancelled);
        co_return;
    }
    m_runner->cancelJob(jobId);
}

QCoro::Task<> DownloadEngine::pauseJob(QString jobId) {
    // A waiting job is paused here without a run; for any other, the runner is asked to pause it.
    if (m_queue->takeOut(jobId)) {
        JobChanges paused;
        paused.state = JobState::Paused;
        m_jobs->update(jobId, DownloadJob::pausedStatus, paused);
        co_return;
    }
    m_runner->pauseJob(jobId);
}

QCoro::Task<> DownloadEngine::resumeJob(QString jobId) {
    const std::optional<DownloadJob> job = m_jobs->find(jobId);
    const std::optional<DownloadRequest> request = m_runner->requestOf(jobId);
    // Nothing happens for an unknown job, one that cannot resume, or one without a remembered
    // request.
    if (!job || !job->isResumable() || !request)
        co_return;
    m_queue->enqueue(jobId, *request,
                     QStringLiteral(QT_TRANSLATE_NOOP("DownloadJob", "Resuming download...")));
}

QCoro::Task<> DownloadEngine::pauseAll() {
    // The waiting ones first, so that no slot a paused run frees starts one of them.
    QStringList running;
    // Loops over a copy of the list, since pausing changes the board.
    for (const DownloadJob &job : JobList(m_jobs->jobs())) {
        if (job.state == JobState::Waiting)
            co_await pauseJob(job.id);
        else if (job.isPausable())
            running << job.id;
    }
    for (const QString &id : std::as_const(running))
        co_await pauseJob(id);
}

QCoro::Task<> DownloadEngine::resumeAll() {
    // The oldest first: the list is newest first.
    const JobList jobs = m_jobs->jobs();
    for (auto it = jobs.crbegin(); it != jobs.crend(); ++it) {
        if (it->isResumable())
            co_await resumeJob(it->id);
    }
}

QCoro::Task<> DownloadEngine::clearJob(QString jobId) {
    const std::optional<DownloadJob> job = m_jobs->find(jobId);
    // Only a job that exists and is clearable is removed, from the board and from the runner's
    // requests.
    if (!job || !job->isClearable())
        co_return;
    m_jobs->remove(jobId);
    m_runner->forgetJob(jobId);
}

// Closes the queue so that nothing new starts, starts the last queue save from the jobs as they
// are, asks each active run to pause, then waits for the save, for the queue to go idle and for
// the history save in turn. The QPointer checks end the coroutine if the engine was deleted while
// it waited.
QCoro::Task<> DownloadEngine::shutdown() {
    OperationScope scope(this);
    QPointer<DownloadEngine> self(this);
    m_queue->close();
    // The file is made from the jobs as they are now, before their runs are stopped.
    QCoro::Task<QString> saved = m_queueFile->saveLast();
    for (const DownloadJob &job : JobList(m_jobs->jobs())) {
        if (job.isActive())
            m_runner->pauseJob(job.id);
    }
    if (const QString error = co_await std::move(saved); !error.isEmpty())
        qCInfo(lcDownloads) << "the queue could not be saved on quit:" << error;
    if (!self)
        co_return;
    // Waits for the paused runs to end, so the history is saved after the last run has stopped.
    if (m_queue->runningCount() > 0)
        co_await qCoro(m_queue, &JobQueue::idle);
    if (!self)
        co_return;
    if (const QString error = co_await m_history->saveUnsaved(); !error.isEmpty())
        qCInfo(lcDownloads) << "the history could not be saved on quit:" << error;
}

QCoro::Task<> DownloadEngine::deleteHistoryEntry(QString jobId) {
    OperationScope scope(this);
    // The entry is removed and the history published before its file is deleted; an unknown id
    // removes nothing and deletes no file.
    const std::optional<HistoryEntry> entry = co_await m_history->remove(jobId);
    publishHistory();
    if (entry)
        m_history->deleteDownloadedFile(*entry, downloadsDir());
}
