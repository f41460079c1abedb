/*
 * Receives job lists, passes them to its JobListModel, and drives a progress-smoothing timer.
 * applyJobs() records each job's target in m_jobProgress and keeps m_shownProgress keyed by the
 * same ids. Each tick, smoothProgress() moves every shown value toward its target and stops the
 * timer once all of them match. The queue actions run engine calls through the StatusLine, which
 * reports their result. The void wrappers call the same coroutines for QML and drop the returned
 * task.
 */
#include "queue/QueueScreen.h"

#include "download_manager/DownloadEngine.h"
#include "page_services/StatusLine.h"

#include <QSet>

#include <algorithm>
#include <cmath>

QueueScreen::QueueScreen(DownloadEngine *engine, StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_status(status)
    , m_model(new JobListModel(this)) {
    // At 250 ms per tick and 0.012 per step, a bar moving from 0 to 0.5 takes 42 ticks, about ten
    // and a half seconds.
    m_progressTicker.setInterval(250);
    connect(&m_progressTicker, &QTimer::timeout, this, &QueueScreen::smoothProgress);
}

void QueueScreen::applyJobs(const JobList &jobs) {
    // Most lists differ from the last one only in one job's fields: then every id already has
    // its progress entry and none has to go.
    bool canPause = false;
    bool canResume = false;
    for (const DownloadJob &job : jobs) {
        canPause = canPause || job.isPausable();
        canResume = canResume || job.isResumable();
        // Neither flag can turn false again, so the scan stops once both are set.
        if (canPause && canResume)
            break;
    }
    if (canPause != m_canPauseAll) {
        m_canPauseAll = canPause;
        emit canPauseAllChanged();
    }
    if (canResume != m_canResumeAll) {
        m_canResumeAll = canResume;
        emit canResumeAllChanged();
    }
    // Ids are compared in order, so the same jobs in a new order count as a different list and
    // rebuild the progress entries.
    const bool sameIds = jobs.size() == m_jobProgress.size() &&
                         std::equal(jobs.begin(), jobs.end(), m_jobProgress.begin(),
                                    [](const DownloadJob &job, const JobProgress &known) {
                                        return job.id == known.id;
                                    });
    if (sameIds) {
        for (qsizetype i = 0; i < jobs.size(); ++i)
            m_jobProgress[i].progress = jobs.at(i).progress;
    } else {
        QSet<QString> ids;
        m_jobProgress.clear();
        for (const DownloadJob &job : jobs) {
            ids.insert(job.id);
            m_jobProgress.append(JobProgress{job.id, job.progress});
        }
        // Shown values of jobs no longer listed are dropped. A new job starts shown at its current
        // progress rather than rising from zero.
        m_shownProgress.removeIf([&ids](auto it) { return !ids.contains(it.key()); });
        for (const DownloadJob &job : jobs) {
            if (!m_shownProgress.contains(job.id))
                m_shownProgress.insert(job.id, std::clamp(job.progress, 0.0, 1.0));
        }
    }
    m_model->applySnapshot(jobs, m_shownProgress);
    // The timer starts only when some shown value differs from its clamped target; smoothProgress
    // stops it again.
    const bool behind =
        std::any_of(m_jobProgress.cbegin(), m_jobProgress.cend(), [this](const JobProgress &job) {
            return m_shownProgress.value(job.id) != std::clamp(job.progress, 0.0, 1.0);
        });
    if (behind && !m_progressTicker.isActive())
        m_progressTicker.start();
}

void QueueScreen::smoothProgress() {
    if (m_jobProgress.isEmpty()) {
        m_progressTicker.stop();
        return;
    }
    bool anyChange = false;
    for (const JobProgress &job : std::as_const(m_jobProgress)) {
        const double target = std::clamp(job.progress, 0.0, 1.0);
        const auto found = m_shownProgress.constFind(job.id);
        const double shown =
            std::clamp(found == m_shownProgress.constEnd() ? target : *found, 0.0, 1.0);
        // Gaps under 0.003 are not stepped. For example, with a shown value of 0.40 and a target
        // of 0.60, the next value is 0.412. With a target of 0.995, the step is 0.035. When the
        // target is below the shown value, the shown value drops to it at once.
        if (std::abs(target - shown) >= 0.003) {
            const double step = target >= 0.99 ? 0.035 : 0.012;
            const double next = shown < target ? std::min(shown + step, target) : target;
            m_shownProgress.insert(job.id, next);
            anyChange = true;
        } else if (found == m_shownProgress.constEnd() || *found != target) {
            m_shownProgress.insert(job.id, target);
            anyChange = true;
        }
    }
    if (anyChange)
        m_model->applyShownProgress(m_shownProgress);
    else
        m_progressTicker.stop();
}

QCoro::Task<> QueueScreen::retryJob(QString jobId) {
    // runAction shows "Retrying download..." when the engine call ends without an error, or the
    // failure in plain words if it fails.
    return m_status->runAction(this, m_engine->retryJob(jobId), tr("Retrying download..."));
}

QCoro::Task<> QueueScreen::cancelJob(QString jobId) {
    // The row shows the cancellation and then the job's end.
    return m_status->runAction(this, m_engine->cancelJob(jobId));
}

QCoro::Task<> QueueScreen::clearJob(QString jobId) {
    return m_status->runAction(this, m_engine->clearJob(jobId), tr("Removed from the queue"));
}

QCoro::Task<> QueueScreen::pauseJob(QString jobId) {
    return m_status->runAction(this, m_engine->pauseJob(jobId));
}

QCoro::Task<> QueueScreen::resumeJob(QString jobId) {
    return m_status->runAction(this, m_engine->resumeJob(jobId));
}

QCoro::Task<> QueueScreen::pauseAllJobs() {
    return m_status->runAction(this, m_engine->pauseAll(), tr("Downloads paused"));
}

QCoro::Task<> QueueScreen::resumeAllJobs() {
    return m_status->runAction(this, m_engine->resumeAll(), tr("Downloads resumed"));
}

void QueueScreen::pause(const QString &jobId) {
    // The task is dropped, so the action's outcome reaches the user only through the status line.
    pauseJob(jobId);
}

void QueueScreen::resume(const QString &jobId) {
    resumeJob(jobId);
}

void QueueScreen::pauseAll() {
    pauseAllJobs();
}

void QueueScreen::resumeAll() {
    resumeAllJobs();
}

void QueueScreen::retry(const QString &jobId) {
    retryJob(jobId);
}

void QueueScreen::cancel(const QString &jobId) {
    cancelJob(jobId);
}

void QueueScreen::clear(const QString &jobId) {
    clearJob(jobId);
}
