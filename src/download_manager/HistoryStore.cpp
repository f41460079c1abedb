#include "download_manager/HistoryStore.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "download_manager/HistoryWriter.h"

#include <QFile>
#include <QFileInfo>

HistoryStore::HistoryStore(QObject *parent)
    : QObject(parent)
    , m_writer(new HistoryWriter(this)) {}

void HistoryStore::setFile(const QString &path) {
    if (path != m_file) {
        m_loaded = false;
        m_loadFailure = nullptr;
    }
    m_file = path;
}

void HistoryStore::load() {
    m_loaded = false;
    m_loadFailure = nullptr;
    try {
        if (QFileInfo::exists(m_file)) {
            QFile file(m_file);
            if (!file.open(QIODevice::ReadOnly))
                throw Failure(file.errorString() + QStringLiteral(", path = '") + m_file + u'\'',
                              FailureKind::FileSystem);
            m_entries = decodeHistory(file.readAll());
        }
    } catch (...) {
        m_loadFailure = std::current_exception();
        throw;
    }
    m_loaded = true;
}

void HistoryStore::requireLoaded() const {
    if (m_loaded)
        return;
    if (m_loadFailure)
        std::rethrow_exception(m_loadFailure);
    throw Failure(QStringLiteral("The history has not been loaded"), FailureKind::State);
}

QCoro::Task<> HistoryStore::save() {
    // A file that did not load is never written over: it may hold history worth repairing.
    requireLoaded();
    co_await m_writer->write(m_file, encodeHistory(m_entries));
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
                                        const QString &downloadsDir) const {
    const QFileInfo file(entry.outputFile);
    if (entry.outputFile.isEmpty() || !file.isFile())
        return;
    const QString path = file.canonicalFilePath();
    const QString folder = QFileInfo(downloadsDir).canonicalFilePath();
    if (folder.isEmpty() || !path.startsWith(folder + u'/')) {
        qCInfo(lcDownloads) << "not deleting a file outside the downloads folder" << path;
        return;
    }
    for (const HistoryEntry &other : m_entries) {
        if (!other.outputFile.isEmpty() && QFileInfo(other.outputFile).canonicalFilePath() == path)
            return;
    }
    if (!QFile::remove(path))
        qCInfo(lcDownloads) << "could not delete the downloaded file" << path;
}
