#pragma once

#include "download_manager/Records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>

class HistoryWriter;

// The history of completed downloads, newest first, mirrored in history.json. The list in
// memory is the truth between loads; every change is saved whole, through one writer, so that
// overlapping saves never interleave and the file ends with the last list asked for. A save
// that fails (a full disk) leaves the list in memory as it is and is tried again after the
// retry interval, until one succeeds; every later change saves the whole list as well.
class HistoryStore : public QObject {
    Q_OBJECT
public:
    explicit HistoryStore(QObject *parent = nullptr);

    // The file the history is loaded from and saved to.
    void setFile(const QString &path);
    const HistoryList &entries() const { return m_entries; }

    // Replaces the list by the file's content; a missing file leaves the list as it is. Throws a
    // Failure naming the problem when the file cannot be read or parsed, and leaves it alone.
    // The file is read and decoded on a worker thread: a long history never holds up the window.
    QCoro::Task<> load();
    // Throws the load failure (or a Failure saying the history is not loaded) unless the file
    // has been loaded since it was set. Until then nothing writes the file.
    void requireLoaded() const;
    // Whether the file has been loaded since it was set: a later start-up run keeps the list.
    bool isLoaded() const { return m_loaded; }
    // Whether the list in memory holds changes that no save has written yet.
    bool hasUnsavedChanges() const { return m_unsaved; }
    // How long after a failed save the list is saved again (30 seconds unless set).
    void setRetryInterval(std::chrono::milliseconds interval);
    // Saves the list now when it holds unsaved changes (on quit, without waiting for the
    // retry); returns why that failed, or an empty text.
    QCoro::Task<QString> saveUnsaved();
    // Puts the entry at the front and saves. The entry stays in the list when the save fails.
    QCoro::Task<> add(HistoryEntry entry);
    // Removes every entry of the job and saves; returns the first one removed. The entries are
    // gone from the list even when the save fails.
    QCoro::Task<std::optional<HistoryEntry>> remove(QString jobId);
    // Deletes the downloaded file of a removed entry, if there is one, but only when it lies
    // inside the folder the entry was downloaded into (defaultFolder for an entry that names
    // none) and no entry still in the history lists it; a failure is only logged.
    void deleteDownloadedFile(const HistoryEntry &entry, const QString &defaultFolder) const;

private:
    struct FileContent;
    // Runs on any thread: touches nothing but the file.
    static FileContent readFile(const QString &path);
    QCoro::Task<> save();
    void saveFailed();
    QCoro::Task<> retrySave();
    // Takes what reading the file gave, or throws why it failed.
    void takeContent(FileContent content);

    QString m_file;
    HistoryList m_entries;
    bool m_loaded = false;
    std::exception_ptr m_loadFailure;
    HistoryWriter *m_writer = nullptr;
    bool m_unsaved = false;
    QTimer m_retry;
};
