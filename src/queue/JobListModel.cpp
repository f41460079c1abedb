/*
 * Maps each stored job row to the queue panel's roles. Texts and flags are derived from the job
 * each time they are read; only the job and its shown fraction are stored. applySnapshot() diffs a
 * new list against the rows through SnapshotListModel. applyShownProgress() later moves only the
 * fractions and signals just the two progress roles.
 */
#include "queue/JobListModel.h"

#include "messages/Messages.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

QString percentText(double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const QLocale locale;
    // llround rounds halves away from zero. For example, 0.125 gives 12.5, which becomes "13%". A
    // value of 1.4 is clamped to 1 and gives "100%".
    return locale.toString(std::llround(clamped * 100.0)) + locale.percent();
}

JobListModel::JobListModel(QObject *parent)
    : SnapshotListModel(parent) {}

QHash<int, QByteArray> JobListModel::roleNames() const {
    return {{JobIdRole, "jobId"},         {StateRole, "state"},
            {TitleRole, "title"},         {MessageRole, "message"},
            {FailedRole, "failed"},       {CancellableRole, "cancellable"},
            {FractionRole, "fraction"},   {PercentTextRole, "percentText"},
            {PausableRole, "pausable"},   {ResumableRole, "resumable"},
            {ClearableRole, "clearable"}, {HeadlineRole, "headline"}};
}

QVariant JobListModel::data(const QModelIndex &index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const JobRowData &row = m_rows.at(index.row());
    const DownloadJob &job = row.job;
    const bool failed = job.hasFailed();
    switch (role) {
    case JobIdRole:
        return job.id;
    case StateRole:
        return jobStateText(job.state);
    case TitleRole:
        // A video's own title is shown as it is, even one that reads like a status text; only
        // the placeholder of a job without one is looked up.
        return job.title ? *job.title : DownloadJob::shownText(DownloadJob::preparingTitle);
    case MessageRole:
        if (failed)
            return job.error.value_or(QString()).isEmpty() ? tr("Failed")
                                                           : DownloadJob::shownText(*job.error);
        // A job that has not failed shows its status after cleaning and the failure-table lookup.
        return DownloadJob::shownText(friendlyMessage(job.status));
    case FailedRole:
        return failed;
    case CancellableRole:
        return job.isCancellable();
    case FractionRole:
        return row.fraction;
    case PercentTextRole:
        return percentText(row.fraction);
    case PausableRole:
        return job.isPausable();
    case ResumableRole:
        return job.isResumable();
    case ClearableRole:
        return job.isClearable();
    case HeadlineRole:
        // An empty headline for any job that has not failed lets the view tell whether to show
        // one.
        return failed ? DownloadJob::shownText(failureHeadline(job.error.value_or(QString())))
                      : QString();
    default:
        return {};
    }
}

double JobListModel::fractionFor(const DownloadJob &job, const QHash<QString, double> &shown) {
    // The smoothed value stored under the job's id wins. The job's own progress is used only when
    // no entry exists. Either value is clamped to 0..1, so a stray 1.2 shows as 1.
    return std::clamp(shown.value(job.id, job.progress), 0.0, 1.0);
}

void JobListModel::applySnapshot(const JobList &jobs, const QHash<QString, double> &shown) {
    // The count is taken first so that countChanged fires only when inserts or removes change the
    // row total, not when a row's fields change.
    const int before = rowCount();
    applyItems(
        jobs, kShownJobs,
        [](const JobRowData &row, const DownloadJob &job) { return row.job.id == job.id; },
        [&shown](JobRowData &row, const DownloadJob &job) {
            const double fraction = fractionFor(job, shown);
            // When both the job and its fraction are unchanged, this returns false, so no
            // dataChanged is sent for that row.
            if (row.job == job && row.fraction == fraction)
                return false;
            row.job = job;
            row.fraction = fraction;
            return true;
        },
        [&shown](const DownloadJob &job) {
            return JobRowData{job, fractionFor(job, shown)};
        });
    if (rowCount() != before)
        emit countChanged();
}

void JobListModel::applyShownProgress(const QHash<QString, double> &shown) {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        JobRowData &row = m_rows[i];
        const double fraction = fractionFor(row.job, shown);
        // An exact comparison is enough here: a value copied unchanged from the hash compares
        // equal, and any real step differs.
        if (fraction != row.fraction) {
            row.fraction = fraction;
            const QModelIndex at = index(static_cast<int>(i));
            emit dataChanged(at, at, {FractionRole, PercentTextRole});
        }
    }
}
