#include "download_manager/DownloadEngine.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "base/Settings.h"
#include "download_manager/HistoryWriter.h"
#include "engine/BrowserSessions.h"
#include "engine/ProcessRunner.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

QString verificationFailure(const QString &reason) {
    return QStringLiteral("The engine download could not be verified (") + reason + u')';
}

// Finds the digest for one file name in a SHA2-256SUMS list ("<hex>  <name>" per line).
QByteArray expectedDigest(const QByteArray &list, const QString &assetName) {
    const QByteArray name = assetName.toUtf8();
    for (const QByteArray &rawLine : list.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        QByteArray file = line.mid(space).trimmed();
        if (file.startsWith('*'))
            file.remove(0, 1);
        if (file == name)
            return line.left(space).toLower();
    }
    return {};
}

} // namespace

DownloadEngine::DownloadEngine(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_historyWriter(new HistoryWriter(this)) {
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

QCoro::Task<QByteArray> DownloadEngine::httpGet(QString url, int *status) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply).waitForFinished();
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid()) {
        throw Failure(reply->errorString() + QStringLiteral(", uri=") + url,
                      QStringLiteral("ClientException"));
    }
    *status = code.toInt();
    if (*status == 200 && reply->error() != QNetworkReply::NoError) {
        // A body cut short after a good status.
        throw Failure(reply->errorString() + QStringLiteral(", uri=") + url,
                      QStringLiteral("ClientException"));
    }
    co_return reply->readAll();
}

QCoro::Task<> DownloadEngine::fetchEngine() {
    OperationScope scope(this);
    if (m_fetching) {
        // Share the outcome of the run under way instead of writing the same files twice.
        co_await qCoro(this, &DownloadEngine::fetchFinished);
        if (m_lastFetchError)
            std::rethrow_exception(m_lastFetchError);
        co_return;
    }
    m_fetching = true;
    std::exception_ptr error;
    try {
        co_await downloadEngineProgram();
    } catch (...) {
        error = std::current_exception();
    }
    m_fetching = false;
    m_lastFetchError = error;
    emit fetchFinished();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> DownloadEngine::downloadEngineProgram() {
    const QString target = engineFile();
    const QString temporary = target + QStringLiteral(".download");
    postMessage(QStringLiteral("Updating engine..."));

    int status = 0;
    const QByteArray body = co_await httpGet(Settings::engineReleaseUrl(), &status);
    if (status != 200)
        throw Failure(QStringLiteral("Engine update failed (") + QString::number(status) + u')');

    int listStatus = 0;
    QByteArray list;
    try {
        list = co_await httpGet(Settings::engineChecksumsUrl(), &listStatus);
    } catch (const Failure &failure) {
        throw Failure(verificationFailure(failure.message()));
    }
    if (listStatus != 200)
        throw Failure(verificationFailure(QStringLiteral("checksum list unavailable, status ") +
                                          QString::number(listStatus)));
    const QByteArray expected = expectedDigest(list, Settings::engineAssetName());
    if (expected.isEmpty())
        throw Failure(verificationFailure(QStringLiteral("no checksum listed for ") +
                                          Settings::engineAssetName()));
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != expected)
        throw Failure(verificationFailure(QStringLiteral("checksum mismatch")));

    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(body) != body.size() || !file.flush() || ::fsync(file.handle()) != 0)
            throw Failure(file.errorString() + QStringLiteral(", path = '") + temporary + u'\'',
                          QStringLiteral("FileSystemException"));
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                            QFileDevice::ExeOther);
    }
    // Renaming over the old program replaces it in one step: a run started at any moment finds
    // either the old or the new program, whole.
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0)
        throw Failure(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(", path = '") +
                          target + u'\'',
                      QStringLiteral("FileSystemException"));
    try {
        const QStringList chmodArguments{QStringLiteral("+x"), target};
        co_await runToCompletion(QStringLiteral("chmod"), chmodArguments);
    } catch (...) {
        // The program was made executable above already; chmod's outcome is not looked at.
    }
    postMessage(QStringLiteral("Engine updated"));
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
