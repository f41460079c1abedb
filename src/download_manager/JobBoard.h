#pragma once

#include "download_manager/Records.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The jobs of this run, newest first. Jobs are found by id (in constant time) and replaced by
// changed copies; every change is followed by changed(), and a change worth keeping across runs
// of the app (a job added or removed, its state, title, thumbnail or error) also by
// lastingChange(); progress and status texts are not.
class JobBoard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const JobList &jobs() const { return m_jobs; }
    std::optional<DownloadJob> find(const QString &id) const;
    // The state of the job with this id, without copying the job.
    std::optional<JobState> stateOf(const QString &id) const;
    // The job with this id, or null; valid until the next change of the board.
    const DownloadJob *peek(const QString &id) const;

    // Puts the job in place of the one with its id, or at the top when there is none.
    void put(const DownloadJob &job);
    // Puts each job as put() does, in order, with one changed() for all of them.
    void putAll(const JobList &jobs);
    // Sets the status and the given fields of the job with this id; nothing when there is none.
    void update(const QString &id, const QString &status, const JobChanges &changes = {});
    // Removes the job with this id; nothing when there is none.
    void remove(const QString &id);
    // After the delay, removes the job if it is then completed.
    void removeCompletedLater(const QString &id, std::chrono::milliseconds delay);

signals:
    void changed();
    void lastingChange();

private:
    // Returns whether the change is a lasting one.
    bool putOne(const DownloadJob &job);
    qsizetype indexOf(const QString &id) const;
    void reindex();

    JobList m_jobs;
    // Each job's place counted from the end of the list, which a new job at the top leaves as
    // it is.
    QHash<QString, qsizetype> m_fromEnd;
};
