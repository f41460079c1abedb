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
    };
    Q_ENUM(Roles)

    explicit HistoryListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void applySnapshot(const HistoryList &history);
    HistoryEntry entryAt(int row) const { return m_rows.at(row); }

signals:
    void countChanged();
};
