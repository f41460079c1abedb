#include "download_manager/DownloadEngine.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "base/Settings.h"
#include "download_manager/HistoryWriter.h"
#include "engine/BrowserSessions.h"
#include "engine/EngineInstaller.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QString &requirePath(const std::optional<QString> &path, const char *name) {
    if (!path)
        throw Failure(QStringLiteral("The engine path ") + QString::fromLatin1(name) +
                          QStringLiteral(" is used before initialize()"),
                      QStringLiteral("StateError"));
    return *path;
}

void makeDirectory(const QString &path) {
    if (!QDir().mkpath(path))
        throw Failure(QStringLiteral("Creation failed, path = '") + path + u'\'',
                      QStringLiteral("FileSystemException"));
}

} // namespace

DownloadEngine::DownloadEngine(QObject *parent)
    : QObject(parent)
    , m_installer(new EngineInstaller(this))
    , m_historyWriter(new HistoryWriter(this)) {
    connect(m_installer, &EngineInstaller::message, this, &DownloadEngine::postMessage);
    connect(m_installer, &EngineInstaller::finished, this, &DownloadEngine::fetchFinished);
    qRegisterMetaType<JobList>();
    qRegisterMetaType<HistoryList>();
}

DownloadEngine::~DownloadEngine() = default;

QString DownloadEngine::supportDir() const {
    return requirePath(m_supportDir, "supportDir");
}
QString DownloadEngine::binDir() const {
    return requirePath(m_binDir, "binDir");
}
QString DownloadEngine::downloadsDir() const {
    return requirePath(m_downloadsDir, "downloadsDir");
}
QString DownloadEngine::historyFile() const {
    return requirePath(m_historyFile, "historyFile");
}
QString DownloadEngine::engineFile() const {
    return requirePath(m_engineFile, "engineFile");
}

QCoro::Task<> DownloadEngine::initialize() {
    OperationScope scope(this);
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        throw Failure(QStringLiteral("Unable to get application support directory"));
    m_supportDir = support;
    m_binDir = support + QStringLiteral("/bin");
    m_downloadsDir = support + QStringLiteral("/downloads");
    m_historyFile = support + QStringLiteral("/history.json");
    makeDirectory(*m_binDir);
    makeDirectory(*m_downloadsDir);
    m_engineFile = *m_binDir + QStringLiteral("/yt-dlp");
    co_await loadHistory();

    if (QFileInfo::exists(*m_engineFile))
        backgroundFetch();
    else
        co_await fetchEngine();

    postMessage(QStringLiteral("Local engine ready"));
    publishJobs();
    publishHistory();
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
        emit jobsPublished(m_jobs);
}

void DownloadEngine::publishHistory() {
    if (!m_disposed)
        emit historyPublished(m_history);
}

void DownloadEngine::updateJob(const QString &jobId, const QString &status,
                               const JobChanges &changes) {
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs.at(i).id == jobId) {
            m_jobs[i] = m_jobs.at(i).withChanges(status, changes);
            publishJobs();
            return;
        }
    }
}

QCoro::Task<> DownloadEngine::loadHistory() {
    const QString path = historyFile();
    if (!QFileInfo::exists(path))
        co_return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString() + QStringLiteral(", path = '") + path + u'\'',
                      QStringLiteral("FileSystemException"));
    const QByteArray content = file.readAll();
    m_history = decodeHistory(content);
}

QCoro::Task<> DownloadEngine::saveHistory() {
    OperationScope scope(this);
    co_await m_historyWriter->write(historyFile(), encodeHistory(m_history));
}

QCoro::Task<> DownloadEngine::deleteHistoryEntry(QString jobId) {
    OperationScope scope(this);
    std::optional<HistoryEntry> entry;
    for (const HistoryEntry &candidate : std::as_const(m_history)) {
        if (candidate.jobId == jobId) {
            entry = candidate;
            break;
        }
    }
    m_history.removeIf([&jobId](const HistoryEntry &e) { return e.jobId == jobId; });
    co_await saveHistory();
    publishHistory();
    if (entry && !entry->outputFile.isEmpty() && QFileInfo(entry->outputFile).isFile() &&
        !QFile::remove(entry->outputFile))
        qCInfo(lcDownloads) << "could not delete the downloaded file" << entry->outputFile;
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
    co_await runToCompletion(opener, arguments);
}

QCoro::Task<> DownloadEngine::fetchEngine() {
    OperationScope scope(this);
    co_await m_installer->install(engineFile());
}

QCoro::Task<MediaInfo> DownloadEngine::analyze(QString link) {
    OperationScope scope(this);
    const QString program = engineFile();
    std::optional<ProcessOutcome> success;
    QString lastError;
    for (const BrowserChoice &browser : browserSessions()) {
        QStringList arguments{QStringLiteral("--dump-single-json"),
                              QStringLiteral("--skip-download"), QStringLiteral("--no-warnings"),
                              QStringLiteral("--no-playlist")};
        arguments << cookieArgs(browser);
        // "--" keeps a link that starts with "-" from being read as an option.
        arguments << QStringLiteral("--") << link;
        ProcessOutcome outcome = co_await runToCompletion(program, arguments);
        if (outcome.exitCode == 0) {
            success = std::move(outcome);
            break;
        }
        lastError = stripAnsi(outcome.stderrText);
        if (browser && !isAccessError(lastError))
            break;
    }
    if (!success)
        throw Failure(lastError);
    co_return parseMediaInfoDocument(success->stdoutText.toUtf8());
}
