#include "download_manager/JobQueue.h"

#include "download_manager/JobBoard.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace {

QString waitingStatus(qsizetype place) {
    //: %1 is the job's place in the line of waiting downloads.
    return QCoreApplication::translate("DownloadJob", "Waiting... (%1 in line)").arg(place);
}

} // namespace

JobQueue::JobQueue(JobBoard *jobs, Start start, QObject *parent)
    : QObject(parent)
    , m_jobs(jobs)
    , m_start(std::move(start)) {
    m_placesTimer.setSingleShot(true);
    m_placesTimer.setInterval(0);
    connect(&m_placesTimer, &QTimer::timeout, this, &JobQueue::showPlaces);
}

void JobQueue::setLimit(int limit) {
    m_limit = std::max(1, limit);
    startNext();
}

void JobQueue::enqueue(const QString &jobId, const DownloadRequest &request,
                       const QString &status) {
    if (m_closed || m_requests.contains(jobId) || m_running.contains(jobId))
        return;
    const quint64 ticket = ++m_nextTicket;
    m_requests.insert(jobId, Waiting{request, status, ticket});
    m_line.append(Ticket{jobId, ticket});
    // A new job is put on the board waiting already; its place is shown with the others'.
    if (const std::optional<JobState> state = m_jobs->stateOf(jobId);
        state && *state != JobState::Waiting) {
        DownloadJob job = *m_jobs->find(jobId);
        job.state = JobState::Waiting;
        job.status = waitingStatus(waitingCount());
        job.error.reset();
        job.outputFile.reset();
        m_jobs->put(job);
    }
    startNext();
    showPlacesSoon();
}

bool JobQueue::takeOut(const QString &jobId) {
    if (!m_requests.remove(jobId))
        return false;
    // Its id stays in the list until startNext() passes it; it is no longer waiting then.
    showPlacesSoon();
    return true;
}

void JobQueue::close() {
    m_closed = true;
}

void JobQueue::startNext() {
    bool started = false;
    while (!m_closed && m_running.size() < m_limit && m_lineStart < m_line.size()) {
        const Ticket ticket = m_line.at(m_lineStart++);
        const QString &id = ticket.id;
        const auto found = m_requests.constFind(id);
        if (found == m_requests.constEnd() || found->ticket != ticket.number)
            continue; // taken out of the line (and maybe put in again further back)
        const DownloadRequest request = found->request;
        const QString status = found->status;
        m_requests.erase(found);
        m_running.insert(id);
        started = true;
        runOne(request, id, status);
    }
    // Drop the ids that have left the line once they are the larger part of the list.
    if (m_lineStart > 64 && m_lineStart * 2 > m_line.size()) {
        m_line.remove(0, m_lineStart);
        m_lineStart = 0;
    }
    if (started)
        showPlacesSoon();
}

QCoro::Task<> JobQueue::runOne(DownloadRequest request, QString jobId, QString status) {
    QPointer<JobQueue> self(this);
    co_await m_start(std::move(request), jobId, std::move(status));
    if (!self)
        co_return;
    m_running.remove(jobId);
    startNext();
    if (m_running.isEmpty())
        emit idle();
}

void JobQueue::showPlacesSoon() {
    if (!m_placesTimer.isActive())
        m_placesTimer.start();
}

void JobQueue::showPlaces() {
    qsizetype place = 0;
    for (qsizetype i = m_lineStart; i < m_line.size(); ++i) {
        const QString &id = m_line.at(i).id;
        const auto found = m_requests.constFind(id);
        if (found == m_requests.constEnd() || found->ticket != m_line.at(i).number)
            continue;
        ++place;
        const QString status = waitingStatus(place);
        if (const DownloadJob *job = m_jobs->peek(id); job && job->status != status)
            m_jobs->update(id, status);
    }
}
