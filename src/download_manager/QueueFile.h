#pragma once

#include "download_manager/DownloadRunner.h"
#include "download_manager/Records.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class HistoryWriter;

// One unfinished job as the queue file keeps it: what it shows and what it needs to continue.
struct QueuedJob {
    DownloadJob job;
    DownloadRequest request;
    bool operator==(const QueuedJob &) const = default;
};
using QueuedJobs = QList<QueuedJob>;

// The unfinished jobs (every state but completed) that have a request, in list order, as the
// queue file's JSON array.
QByteArray encodeQueue(const JobList &jobs, const QHash<QString, DownloadRequest> &requests);
// Parses the queue file's content; throws a Failure naming the problem.
QueuedJobs decodeQueue(const QByteArray &content);

// queue.json in the support folder: every unfinished job with its link, options, title,
// thumbnail, state and error, so that the next start of the app has them back. The file's
// job id is the name of the job's working folder (downloads/.parts/<id>). It is written whole
// through the history's writer (one write at a time, the newest content next), at most once
// per event-loop turn and only when asked (the engine asks on changes of state, not on
// progress).
class QueueFile : public QObject {
    Q_OBJECT
public:
    // What the file is made from when it is written: the jobs and their requests.
    using Snapshot = std::function<std::pair<JobList, QHash<QString, DownloadRequest>>()>;

    QueueFile(Snapshot snapshot, QObject *parent = nullptr);

    void setFile(const QString &path);
    QString file() const { return m_file; }

    // What reading the file gave: its jobs, or none and why (in plain words) when the file could
    // not be read; such a file is kept aside as "<file>.unreadable" and never written over.
    struct Loaded {
        QueuedJobs jobs;
        QString problem;
    };
    Loaded load();
    // Writes the snapshot at the end of this event-loop turn.
    void saveSoon();
    // Writes the snapshot after any write under way, and from then on nothing writes the file
    // any more (the app is quitting: the jobs it stops are to continue at the next start).
    // Returns why the write failed, or an empty text.
    QCoro::Task<QString> saveLast();

private:
    void save();

    Snapshot m_snapshot;
    QString m_file;
    HistoryWriter *m_writer;
    QTimer m_soon;
    bool m_frozen = false;
};
