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
// every 250 ms so that bars climb instead of jumping), "Pause" and "Cancel" for a running or
// waiting job, "Resume" and "Clear" for a paused one, "Retry" and "Clear" for a failed one, and
// "Pause all" and "Resume all" for the whole queue.
class QueueScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(JobListModel *model READ model CONSTANT)
    // Whether any job can be paused, or resumed ("Pause all", "Resume all").
    Q_PROPERTY(bool canPauseAll READ canPauseAll NOTIFY canPauseAllChanged)
    Q_PROPERTY(bool canResumeAll READ canResumeAll NOTIFY canResumeAllChanged)
public:
    QueueScreen(DownloadEngine *engine, StatusLine *status, QObject *parent = nullptr);

    JobListModel *model() const { return m_model; }
    bool canPauseAll() const { return m_canPauseAll; }
    bool canResumeAll() const { return m_canResumeAll; }
    // Takes a job list as the engine published it.
    void applyJobs(const JobList &jobs);
    // One smoothing step of the drawn progress; run by the ticker.
    void smoothProgress();
    // Whether the ticker runs: only while a drawn progress is still on its way to its value, so
    // that a queue at rest wakes nothing up.
    bool smoothing() const { return m_progressTicker.isActive(); }
    const QHash<QString, double> &shownProgress() const { return m_shownProgress; }

    QCoro::Task<> retryJob(QString jobId);
    QCoro::Task<> cancelJob(QString jobId);
    QCoro::Task<> clearJob(QString jobId);
    QCoro::Task<> pauseJob(QString jobId);
    QCoro::Task<> resumeJob(QString jobId);
    QCoro::Task<> pauseAllJobs();
    QCoro::Task<> resumeAllJobs();

    // Entry points for the views (fire and forget).
    Q_INVOKABLE void retry(const QString &jobId);
    Q_INVOKABLE void cancel(const QString &jobId);
    Q_INVOKABLE void clear(const QString &jobId);
    Q_INVOKABLE void pause(const QString &jobId);
    Q_INVOKABLE void resume(const QString &jobId);
    Q_INVOKABLE void pauseAll();
    Q_INVOKABLE void resumeAll();

signals:
    void canPauseAllChanged();
    void canResumeAllChanged();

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
    bool m_canPauseAll = false;
    bool m_canResumeAll = false;
};
