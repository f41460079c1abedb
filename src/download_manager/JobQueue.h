#pragma once

#include "download_manager/DownloadRunner.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

class JobBoard;

// The line of download jobs and the limit on how many engines run at once. Jobs wait in the
// order they were put in line, as "waiting" on the board with their place ("Waiting... (3 in
// line)"); whenever a slot is free, the first in line starts, and a run that ends frees its
// slot for the next. The places are shown anew at most once per event-loop turn, so that a
// line of thousands costs one pass over it per change, not one per job.
class JobQueue : public QObject {
    Q_OBJECT
public:
    // Runs one job to its end: its request, its id and the status it starts with.
    using Start = std::function<QCoro::Task<>(DownloadRequest, QString, QString)>;

    JobQueue(JobBoard *jobs, Start start, QObject *parent = nullptr);

    // How many jobs may run at once (at least 1); a higher limit starts waiting jobs at once.
    void setLimit(int limit);
    int limit() const { return m_limit; }

    // Puts a job that is on the board at the end of the line; it starts with `status` when its
    // turn comes, at once when a slot is free. Nothing for a job already waiting or running.
    void enqueue(const QString &jobId, const DownloadRequest &request, const QString &status);
    // Takes a waiting job out of the line; returns whether it was waiting.
    bool takeOut(const QString &jobId);
    bool isWaiting(const QString &jobId) const { return m_requests.contains(jobId); }
    qsizetype waitingCount() const { return m_requests.size(); }
    int runningCount() const { return static_cast<int>(m_running.size()); }
    // No job starts any more (the app is quitting).
    void close();

signals:
    // The last running job's run has ended.
    void idle();

private:
    void startNext();
    QCoro::Task<> runOne(DownloadRequest request, QString jobId, QString status);
    void showPlacesSoon();
    void showPlaces();

    JobBoard *m_jobs;
    Start m_start;
    int m_limit = 4;
    bool m_closed = false;
    // The ids in line; the first m_lineStart of them have left it (started or taken out), and
    // are dropped from the list now and then rather than one by one.
    // A job taken out and put in line again has a newer ticket, and only that place counts.
    struct Ticket {
        QString id;
        quint64 number = 0;
    };
    struct Waiting {
        DownloadRequest request;
        QString status;
        quint64 ticket = 0;
    };
    QList<Ticket> m_line;
    qsizetype m_lineStart = 0;
    quint64 m_nextTicket = 0;
    // The waiting jobs' requests, start statuses and tickets.
    QHash<QString, Waiting> m_requests;
    QSet<QString> m_running;
    QTimer m_placesTimer;
};
