#pragma once

#include "engine/QualityOptions.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The quality choices of the analysed media for the media card, one row each, with the row of
// the choice that "Download selected" uses marked.
class QualityListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DownloadForm")
public:
    enum Roles {
        LabelRole = Qt::UserRole,
        SubtitleRole,
        SelectedRole,
        AudioOnlyRole,
    };
    Q_ENUM(Roles)

    explicit QualityListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the choices with those of a new analysis.
    void setOptions(const QList<QualityOption> &options);
    // Marks the row of this choice; a choice that is not listed marks none.
    void setSelected(const std::optional<QualityOption> &option);

    const QList<QualityOption> &options() const { return m_options; }
    // The marked row, or -1.
    int selectedRow() const;

private:
    QList<QualityOption> m_options;
    std::optional<QualityOption> m_selected;
};
