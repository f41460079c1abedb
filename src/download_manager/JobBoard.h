#pragma once

#include "download_manager/Records.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The jobs of this run, newest first, kept in memory only. Jobs are found by id (first match)
// and replaced by changed copies; every change is followed by changed().
class JobBoard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const JobList &jobs() const { return m_jobs; }
    std::optional<DownloadJob> find(const QString &id) const;

    // Puts the job in place of the one with its id, or at the top when there is none.
    void put(const DownloadJob &job);
    // Sets the status and the given fields of the job with this id; nothing when there is none.
    void update(const QString &id, const QString &status, const JobChanges &changes = {});
    // Removes the job with this id; nothing when there is none.
    void remove(const QString &id);
    // After the delay, removes the job if it is then completed.
    void removeCompletedLater(const QString &id, std::chrono::milliseconds delay);

signals:
    void changed();

private:
    JobList m_jobs;
};
