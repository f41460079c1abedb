#pragma once

#include "engine/MediaInfo.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

// The subtitle languages of the analysed media, each with whether the user chose it. The choice
// of a language stays while the next analysis offers it again.
class SubtitleListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by DownloadForm")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Roles {
        LanguageRole = Qt::UserRole,
        LabelRole,
        AutomaticRole,
        ChosenRole,
    };
    Q_ENUM(Roles)

    explicit SubtitleListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setTracks(const QList<SubtitleTrack> &tracks);
    Q_INVOKABLE void setChosen(int row, bool chosen);
    // The chosen languages in list order.
    QStringList chosenLanguages() const;

signals:
    void countChanged();

private:
    QList<SubtitleTrack> m_tracks;
    QSet<QString> m_chosen;
};
