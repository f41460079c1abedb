#pragma once

#include "download_manager/Records.h"
#include "queue/JobListModel.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class DownloadEngine;
class StatusLine;

// The queue panel: the first rows of the job list, the progress drawn for each job (smoothed
// every 250 ms so that bars climb instead of jumping), "Cancel" for a running job, and "Retry"
// and "Clear" for a failed one.
class QueueScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(JobListModel *model READ model CONSTANT)
public:
    QueueScreen(DownloadEngine *engine, StatusLine *status, QObject *parent = nullptr);

    JobListModel *model() const { return m_model; }
    // Takes a job list as the engine published it.
    void applyJobs(const JobList &jobs);
    // One smoothing step of the drawn progress; run by the ticker.
    void smoothProgress();
    const QHash<QString, double> &shownProgress() const { return m_shownProgress; }

    QCoro::Task<> retryJob(QString jobId);
    QCoro::Task<> cancelJob(QString jobId);
    QCoro::Task<> clearJob(QString jobId);

    // Entry points for the views (fire and forget).
    Q_INVOKABLE void retry(const QString &jobId);
    Q_INVOKABLE void cancel(const QString &jobId);
    Q_INVOKABLE void clear(const QString &jobId);

private:
    DownloadEngine *m_engine;
    StatusLine *m_status;
    JobListModel *m_model;
    QTimer m_progressTicker;
    // The page keeps only each job's id and progress (for the smoothing), so that it never
    // shares the engine's list while the engine changes it.
    struct JobProgress {
        QString id;
        double progress = 0;
    };
    QList<JobProgress> m_jobProgress;
    QHash<QString, double> m_shownProgress;
};
