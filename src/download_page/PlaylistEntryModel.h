#pragma once

#include "engine/MediaInfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The entries of an analysed list page for the media card, each with a check box; a new list
// starts with every entry chosen.
class PlaylistEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DownloadForm")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY chosenCountChanged)
public:
    enum Roles {
        IndexRole = Qt::UserRole,
        TitleRole,
        DurationRole,
        ThumbnailRole,
        ChosenRole,
    };
    Q_ENUM(Roles)

    explicit PlaylistEntryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(const QList<PlaylistEntry> &entries);
    int chosenCount() const { return static_cast<int>(m_chosenCount); }
    Q_INVOKABLE void setChosen(int row, bool chosen);
    Q_INVOKABLE void chooseAll() { chooseEvery(true); }
    Q_INVOKABLE void chooseNone() { chooseEvery(false); }
    // The chosen entries in list order.
    QList<PlaylistEntry> chosenEntries() const;

    // "1:05", "1:02:03"; empty for an unknown length.
    static QString durationText(double seconds);

signals:
    void countChanged();
    void chosenCountChanged();

private:
    void chooseEvery(bool chosen);

    QList<PlaylistEntry> m_entries;
    QList<bool> m_chosen;
    qsizetype m_chosenCount = 0;
};
