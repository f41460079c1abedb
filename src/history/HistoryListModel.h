#pragma once

#include "download_manager/Records.h"
#include "page_services/SnapshotListModel.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The history for the History page, applied snapshot by snapshot as row changes.
class HistoryListModel : public SnapshotListModel<HistoryEntry> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Roles {
        JobIdRole = Qt::UserRole + 1,
        TitleRole,
        ThumbnailRole,
        OutputFileRole,
        SizeTextRole,
        // When the download completed, in the desktop's short local date and time.
        CompletedTextRole,
        FileNameRole,
        // The file's format as its extension names it ("MP4").
        FormatTextRole,
    };
    Q_ENUM(Roles)

    explicit HistoryListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void applySnapshot(const HistoryList &history);
    // Replaces every row at once (a new filter), which costs the same for any change.
    void resetTo(const HistoryList &history);
    HistoryEntry entryAt(int row) const { return m_rows.at(row); }

signals:
    void countChanged();
};
