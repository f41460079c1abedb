#pragma once

#include "download_manager/Records.h"
#include "page_services/SnapshotListModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

// The first rows of the job list for the queue panel. Each snapshot is applied as the smallest
// set of row inserts, removes and changes; smoothed progress changes only its own roles.
struct JobRowData {
    DownloadJob job;
    double fraction = 0;
};

class JobListModel : public SnapshotListModel<JobRowData> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Roles {
        JobIdRole = Qt::UserRole + 1,
        StateRole,
        TitleRole,
        MessageRole,
        FailedRole,
        CancellableRole,
        FractionRole,
        PercentTextRole,
        PausableRole,
        ResumableRole,
        ClearableRole,
        // A failed job's headline in plain words; its raw error stays the message.
        HeadlineRole,
    };
    Q_ENUM(Roles)

    explicit JobListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void applySnapshot(const JobList &jobs, const QHash<QString, double> &shownProgress);
    void applyShownProgress(const QHash<QString, double> &shownProgress);

signals:
    void countChanged();

private:
    static double fractionFor(const DownloadJob &job, const QHash<QString, double> &shown);
    // The queue panel shows the first 8 jobs.
    static constexpr int kShownJobs = 8;
};

// Text of a fraction as a whole percentage, halves away from zero ("45%").
QString percentText(double fraction);
