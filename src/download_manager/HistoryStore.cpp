#include "download_manager/HistoryStore.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "download_manager/HistoryWriter.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

HistoryStore::HistoryStore(QObject *parent)
    : QObject(parent)
    , m_writer(new HistoryWriter(this)) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(std::chrono::seconds(30));
    connect(&m_retry, &QTimer::timeout, this, &HistoryStore::retrySave);
}

void HistoryStore::setRetryInterval(std::chrono::milliseconds interval) {
    m_retry.setInterval(interval);
}

void HistoryStore::setFile(const QString &path) {
    if (path != m_file) {
        m_loaded = false;
        m_loadFailure = nullptr;
    }
    m_file = path;
}

// What reading the file gave: its entries (none when it does not exist), or why it failed.
struct HistoryStore::FileContent {
    std::optional<HistoryList> entries;
    std::exception_ptr failure;
};

HistoryStore::FileContent HistoryStore::readFile(const QString &path) {
    try {
        if (!QFileInfo::exists(path))
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(file.errorString() + QStringLiteral(", path = '") + path + u'\'',
                          FailureKind::FileSystem);
        return {decodeHistory(file.readAll()), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

QCoro::Task<> HistoryStore::load() {
    m_loaded = false;
    m_loadFailure = nullptr;
    const QString path = m_file;
    FileContent content = co_await QtConcurrent::run(readFile, path);
    // The file may have been set anew while it was read: then this reading is not its content.
    if (path == m_file)
        takeContent(std::move(content));
    else
        requireLoaded();
}

void HistoryStore::takeContent(FileContent content) {
    if (content.failure) {
        m_loadFailure = content.failure;
        std::rethrow_exception(content.failure);
    }
    if (content.entries)
        m_entries = std::move(*content.entries);
    m_loaded = true;
}

void HistoryStore::requireLoaded() const {
    if (m_loaded)
        return;
    if (m_loadFailure)
        std::rethrow_exception(m_loadFailure);
    throw Failure(QCoreApplication::translate("HistoryStore", "The history has not been loaded"),
                  FailureKind::State);
}

QCoro::Task<> HistoryStore::save() {
    // A file that did not load is never written over: it may hold history worth repairing.
    requireLoaded();
    // Encoded on the writer's thread: a long history never holds up the window.
    std::function<QByteArray()> content = [entries = m_entries] { return encodeHistory(entries); };
    QPointer<HistoryStore> self(this);
    try {
        co_await m_writer->write(m_file, std::move(content));
    } catch (...) {
        if (self)
            saveFailed();
        throw;
    }
    if (self) {
        m_unsaved = false;
        m_retry.stop();
    }
}

void HistoryStore::saveFailed() {
    m_unsaved = true;
    m_retry.start();
}

QCoro::Task<> HistoryStore::retrySave() {
    if (!m_unsaved)
        co_return;
    try {
        co_await save();
    } catch (...) {
        // The save that failed first has told why; this one only tries again.
        qCInfo(lcDownloads) << "the history could still not be saved:"
                            << errorText(std::current_exception());
    }
}

QCoro::Task<QString> HistoryStore::saveUnsaved() {
    if (!m_unsaved)
        co_return QString();
    try {
        co_await save();
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return QString();
}

QCoro::Task<> HistoryStore::add(HistoryEntry entry) {
    m_entries.prepend(std::move(entry));
    co_await save();
}

QCoro::Task<std::optional<HistoryEntry>> HistoryStore::remove(QString jobId) {
    std::optional<HistoryEntry> first;
    for (const HistoryEntry &entry : std::as_const(m_entries)) {
        if (entry.jobId == jobId) {
            first = entry;
            break;
        }
    }
    m_entries.removeIf([&jobId](const HistoryEntry &entry) { return entry.jobId == jobId; });
    co_await save();
    co_return first;
}

void HistoryStore::deleteDownloadedFile(const HistoryEntry &entry,
                                        const QString &defaultFolder) const {
    const QFileInfo file(entry.outputFile);
    if (entry.outputFile.isEmpty() || !file.isFile())
        return;
    // Each entry stays inside the folder it was downloaded into, whatever folder is chosen now;
    // both sides are compared with links and ".." resolved.
    const QString path = file.canonicalFilePath();
    const QString folder =
        QFileInfo(entry.folder.isEmpty() ? defaultFolder : entry.folder).canonicalFilePath();
    if (folder.isEmpty() || folder == QStringLiteral("/") || !path.startsWith(folder + u'/')) {
        qCInfo(lcDownloads) << "not deleting a file outside its download folder" << path;
        return;
    }
    for (const HistoryEntry &other : m_entries) {
        if (!other.outputFile.isEmpty() && QFileInfo(other.outputFile).canonicalFilePath() == path)
            return;
    }
    if (!QFile::remove(path))
        qCInfo(lcDownloads) << "could not delete the downloaded file" << path;
}
