/*
 * Serves the analysed media's subtitle tracks to QML as rows and keeps the user's choices apart
 * from the rows, as a set of language codes. setTracks can then replace the rows while choices for
 * languages still offered survive, and chosenLanguages reads the choices back in row order.
 */
#include "download_page/SubtitleListModel.h"

SubtitleListModel::SubtitleListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int SubtitleListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_tracks.size());
}

QVariant SubtitleListModel::data(const QModelIndex &index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const SubtitleTrack &track = m_tracks.at(index.row());
    switch (role) {
    case LanguageRole:
        return track.language;
    case LabelRole: {
        // A named track reads "name (language)", so name "English" with language "en" gives
        // "English (en)"; a track without a name shows only its language.
        QString label = track.name.isEmpty()
                            ? track.language
                            : QString(track.name + QStringLiteral(" (") + track.language + u')');
        if (track.automatic)
            //: Follows a subtitle's language when the site made the subtitles automatically.
            label += tr(", automatic");
        return label;
    }
    case AutomaticRole:
        return track.automatic;
    case ChosenRole:
        return m_chosen.contains(track.language);
    default:
        return {};
    }
}

QHash<int, QByteArray> SubtitleListModel::roleNames() const {
    return {{LanguageRole, "language"},
            {LabelRole, "label"},
            {AutomaticRole, "automatic"},
            {ChosenRole, "chosen"}};
}

void SubtitleListModel::setTracks(const QList<SubtitleTrack> &tracks) {
    // Taken before m_tracks is overwritten, so that countChanged fires only when the number of
    // rows really differs.
    const bool countChanges = tracks.size() != m_tracks.size();
    beginResetModel();
    m_tracks = tracks;
    QSet<QString> offered;
    for (const SubtitleTrack &track : tracks)
        offered.insert(track.language);
    // Drops choices for languages the new tracks no longer offer: chosen {en, de} with new tracks
    // en and fr leaves {en}.
    m_chosen.intersect(offered);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

void SubtitleListModel::setChosen(int row, bool chosen) {
    // Rows outside the list, as QML may pass, are ignored.
    if (row < 0 || row >= m_tracks.size())
        return;
    const QString &language = m_tracks.at(row).language;
    // An unchanged choice returns here, so views get no dataChanged for it.
    if (m_chosen.contains(language) == chosen)
        return;
    if (chosen)
        m_chosen.insert(language);
    else
        m_chosen.remove(language);
    emit dataChanged(index(row), index(row), {ChosenRole});
}

QStringList SubtitleListModel::chosenLanguages() const {
    QStringList languages;
    // Walking the tracks rather than the set gives list order; a language listed by two tracks is
    // returned twice.
    for (const SubtitleTrack &track : m_tracks) {
        if (m_chosen.contains(track.language))
            languages << track.language;
    }
    return languages;
}
