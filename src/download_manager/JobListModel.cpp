/*
 * Shows the first m_limit jobs as a flat list model with named roles for QML. applySnapshot()
 * walks a new job list against the current rows and emits row-level inserts, removals and
 * dataChanged instead of a reset. applyShownProgress() refreshes only the fractions. In both, a
 * per-id shown value replaces the job's own progress.
 */
#include "JobListModel.h"

#include "app/Messages.h"

#include <algorithm>
#include <cmath>

QString percentText(double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // For example, 0.456 becomes 45.6, which rounds to "46%". 0.125 gives 12.5, which llround
    // takes away from zero to 13. A value of 1.3 is clamped to "100%".
    return QString::number(std::llround(clamped * 100.0)) + u'%';
}

JobListModel::JobListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int JobListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> JobListModel::roleNames() const {
    return {{JobIdRole, "jobId"},
            {StateRole, "state"},
            {TitleRole, "title"},
            {MessageRole, "message"},
            {FailedRole, "failed"},
            {FractionRole, "fraction"},
            {PercentTextRole, "percentText"}};
}

QVariant JobListModel::data(const QModelIndex &index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const Row &row = m_rows.at(index.row());
    const DownloadJob &job = row.job;
    const bool failed = job.state == u"failed";
    switch (role) {
    case JobIdRole:
        return job.id;
    case StateRole:
        return job.state;
    case TitleRole:
        return job.title;
    case MessageRole:
        if (failed)
            return job.error.value_or(QString()).isEmpty() ? QStringLiteral("Failed") : *job.error;
        return friendlyMessage(job.status);
    case FailedRole:
        return failed;
    case FractionRole:
        return row.fraction;
    case PercentTextRole:
        return percentText(row.fraction);
    default:
        return {};
    }
}

double JobListModel::fractionFor(const DownloadJob &job, const QHash<QString, double> &shown) {
    // A shown value for the id takes precedence over the job's own progress; either one is clamped
    // to 0..1.
    return std::clamp(shown.value(job.id, job.progress), 0.0, 1.0);
}

void JobListModel::applySnapshot(const JobList &jobs, const QHash<QString, double> &shown) {
    // Jobs past m_limit get no row, so a row whose job fell past the limit counts as gone.
    const qsizetype target = std::min<qsizetype>(jobs.size(), m_limit);
    const int before = rowCount();
    // Walk both lists: keep rows whose job is still at this place, remove rows whose job is
    // gone, insert new jobs, and report changed fields of the rows that stay.
    qsizetype i = 0;
    while (i < target) {
        const DownloadJob &job = jobs.at(i);
        if (i < m_rows.size() && m_rows.at(i).job.id == job.id) {
            Row &row = m_rows[i];
            const double fraction = fractionFor(job, shown);
            if (!(row.job == job) || row.fraction != fraction) {
                row.job = job;
                row.fraction = fraction;
                const QModelIndex at = index(static_cast<int>(i));
                emit dataChanged(at, at);
            }
            ++i;
            continue;
        }
        // Is this row's job further down the new list? Then the new job is an insert here;
        // otherwise the old row's job left the list.
        const bool rowStillListed =
            i < m_rows.size() &&
            std::any_of(jobs.begin() + i + 1, jobs.begin() + target,
                        [&](const DownloadJob &j) { return j.id == m_rows.at(i).job.id; });
        // Trace: rows [A,B,C] and jobs [A,C,D]. At i=0, A matches. At i=1, B is not in jobs[2..3),
        // so B's row is removed and i stays. C then matches. At i=2 no row is left, so D is
        // inserted.
        if (i < m_rows.size() && !rowStillListed) {
            beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
            m_rows.removeAt(i);
            endRemoveRows();
            continue;
        }
        // Either the rows ran out or the row's job is still listed further down; the new job goes
        // in before it.
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.insert(i, Row{job, fractionFor(job, shown)});
        endInsertRows();
        ++i;
    }
    if (m_rows.size() > target) {
        // Rows still left past target are removed as one range.
        beginRemoveRows({}, static_cast<int>(target), static_cast<int>(m_rows.size() - 1));
        m_rows.resize(target);
        endRemoveRows();
    }
    // countChanged() is emitted only when the inserts and removals did not balance out.
    if (rowCount() != before)
        emit countChanged();
}

void JobListModel::applyShownProgress(const QHash<QString, double> &shown) {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        const double fraction = fractionFor(row.job, shown);
        if (fraction != row.fraction) {
            row.fraction = fraction;
            const QModelIndex at = index(static_cast<int>(i));
            // Naming the two roles tells views that only the progress display changed.
            emit dataChanged(at, at, {FractionRole, PercentTextRole});
        }
    }
}
