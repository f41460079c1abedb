/*
 * Keeps the run's jobs in a list with the newest at index 0, plus a hash from each id to its place
 * counted from the end. Prepending a job then needs one insert, not a renumbering. Every mutation
 * emits changed(). isLasting() compares state, title, thumbnail, error and url to decide whether
 * lastingChange() follows.
 */
#include "download_manager/JobBoard.h"

#include <QTimer>

namespace {

bool isLasting(const DownloadJob &before, const DownloadJob &after) {
    return before.state != after.state || before.title != after.title ||
           before.thumbnail != after.thumbnail || before.error != after.error ||
           before.url != after.url;
}

} // namespace

qsizetype JobBoard::indexOf(const QString &id) const {
    const auto found = m_fromEnd.constFind(id);
    if (found == m_fromEnd.constEnd())
        return -1;
    // With 3 jobs, a stored 0 is index 2 and a stored 2 is the newest, at index 0.
    return m_jobs.size() - 1 - *found;
}

void JobBoard::reindex() {
    m_fromEnd.clear();
    m_fromEnd.reserve(m_jobs.size());
    // The first of two jobs with one id is the one found.
    for (qsizetype i = m_jobs.size() - 1; i >= 0; --i)
        m_fromEnd.insert(m_jobs.at(i).id, m_jobs.size() - 1 - i);
}

std::optional<DownloadJob> JobBoard::find(const QString &id) const {
    const qsizetype at = indexOf(id);
    if (at < 0)
        return std::nullopt;
    return m_jobs.at(at);
}

std::optional<JobState> JobBoard::stateOf(const QString &id) const {
    const qsizetype at = indexOf(id);
    if (at < 0)
        return std::nullopt;
    return m_jobs.at(at).state;
}

const DownloadJob *JobBoard::peek(const QString &id) const {
    const qsizetype at = indexOf(id);
    return at < 0 ? nullptr : &m_jobs.at(at);
}

bool JobBoard::putOne(const DownloadJob &job) {
    const qsizetype at = indexOf(job.id);
    if (at >= 0) {
        const bool lasting = isLasting(m_jobs.at(at), job);
        m_jobs[at] = job;
        return lasting;
    }
    // Before the prepend the list holds n jobs, so the new job at index 0 is n from the end; no
    // other stored value changes.
    m_fromEnd.insert(job.id, m_jobs.size());
    m_jobs.prepend(job);
    return true;
}

void JobBoard::put(const DownloadJob &job) {
    const bool lasting = putOne(job);
    emit changed();
    if (lasting)
        emit lastingChange();
}

void JobBoard::putAll(const JobList &jobs) {
    if (jobs.isEmpty())
        return;
    bool lasting = false;
    // putOne() is written first so that it runs for every job, even once lasting is already true.
    for (const DownloadJob &job : jobs)
        lasting = putOne(job) || lasting;
    emit changed();
    if (lasting)
        emit lastingChange();
}

void JobBoard::update(const QString &id, const QString &status, const JobChanges &changes) {
    const qsizetype at = indexOf(id);
    if (at < 0)
        return;
    DownloadJob &job = m_jobs[at];
    const DownloadJob changed = job.withChanges(status, changes);
    const bool lasting = isLasting(job, changed);
    job = changed;
    // this-> is needed because the local named changed hides the signal.
    emit this->changed();
    if (lasting)
        emit lastingChange();
}

void JobBoard::remove(const QString &id) {
    if (m_jobs.removeIf([&id](const DownloadJob &job) { return job.id == id; }) > 0) {
        // The jobs above the removed one move one place closer to the end, so their stored values
        // are stale.
        reindex();
        emit changed();
        emit lastingChange();
    }
}

void JobBoard::removeCompletedLater(const QString &id, std::chrono::milliseconds delay) {
    // With this as the context, the timer is dropped if the board is destroyed first. A job that
    // is no longer completed by then stays.
    QTimer::singleShot(delay, this, [this, id] {
        m_jobs.removeIf([&id](const DownloadJob &job) {
            return job.id == id && job.state == JobState::Completed;
        });
        reindex();
        emit changed();
    });
}
