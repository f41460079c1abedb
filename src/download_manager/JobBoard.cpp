#include "download_manager/JobBoard.h"

#include <QTimer>

#include <algorithm>

std::optional<DownloadJob> JobBoard::find(const QString &id) const {
    const auto found = std::find_if(m_jobs.cbegin(), m_jobs.cend(),
                                    [&id](const DownloadJob &job) { return job.id == id; });
    if (found == m_jobs.cend())
        return std::nullopt;
    return *found;
}

void JobBoard::put(const DownloadJob &job) {
    const auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [&job](const DownloadJob &other) {
        return other.id == job.id;
    });
    if (found != m_jobs.end())
        *found = job;
    else
        m_jobs.prepend(job);
    emit changed();
}

void JobBoard::update(const QString &id, const QString &status, const JobChanges &changes) {
    for (DownloadJob &job : m_jobs) {
        if (job.id == id) {
            job = job.withChanges(status, changes);
            emit changed();
            return;
        }
    }
}

void JobBoard::remove(const QString &id) {
    if (m_jobs.removeIf([&id](const DownloadJob &job) { return job.id == id; }) > 0)
        emit changed();
}

void JobBoard::removeCompletedLater(const QString &id, std::chrono::milliseconds delay) {
    QTimer::singleShot(delay, this, [this, id] {
        m_jobs.removeIf([&id](const DownloadJob &job) {
            return job.id == id && job.state == JobState::Completed;
        });
        emit changed();
    });
}
