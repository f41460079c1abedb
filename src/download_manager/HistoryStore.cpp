#include "download_manager/HistoryStore.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "download_manager/HistoryWriter.h"

#include <QFile>
#include <QFileInfo>

HistoryStore::HistoryStore(QObject *parent)
    : QObject(parent)
    , m_writer(new HistoryWriter(this)) {}

void HistoryStore::load() {
    if (!QFileInfo::exists(m_file))
        return;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(file.errorString() + QStringLiteral(", path = '") + m_file + u'\'',
                      QStringLiteral("FileSystemException"));
    m_entries = decodeHistory(file.readAll());
}

QCoro::Task<> HistoryStore::save() {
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

void HistoryStore::deleteDownloadedFile(const HistoryEntry &entry) {
    const QString &path = entry.outputFile;
    if (!path.isEmpty() && QFileInfo(path).isFile() && !QFile::remove(path))
        qCInfo(lcDownloads) << "could not delete the downloaded file" << path;
}
