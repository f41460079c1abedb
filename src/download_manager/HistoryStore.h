#pragma once

#include "download_manager/Records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class HistoryWriter;

// The history of completed downloads, newest first, mirrored in history.json. The list in
// memory is the truth between loads; every change is saved whole, through one writer, so that
// overlapping saves never interleave and the file ends with the last list asked for.
class HistoryStore : public QObject {
    Q_OBJECT
public:
    explicit HistoryStore(QObject *parent = nullptr);

    // The file the history is loaded from and saved to.
    void setFile(const QString &path) { m_file = path; }
    const HistoryList &entries() const { return m_entries; }

    // Replaces the list by the file's content; a missing file leaves the list as it is. Throws a
    // Failure naming the problem when the file cannot be read or parsed, and leaves it alone.
    void load();
    // Puts the entry at the front and saves. The entry stays in the list when the save fails.
    QCoro::Task<> add(HistoryEntry entry);
    // Removes every entry of the job and saves; returns the first one removed. The entries are
    // gone from the list even when the save fails.
    QCoro::Task<std::optional<HistoryEntry>> remove(QString jobId);
    // Deletes the downloaded file of an entry, if there is one; a failure is only logged.
    static void deleteDownloadedFile(const HistoryEntry &entry);

private:
    QCoro::Task<> save();

    QString m_file;
    HistoryList m_entries;
    HistoryWriter *m_writer = nullptr;
};
