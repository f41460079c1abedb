/*
 * Keeps an analysed list's entries beside a parallel list of chosen flags and a running count of
 * the true flags. setEntries resets all three together, while setChosen and chooseEvery update the
 * flags and the count in step. chosenEntries reads the flags back in list order, and durationText
 * formats each entry's length for the view.
 */
#include "download_page/PlaylistEntryModel.h"

#include <cmath>

PlaylistEntryModel::PlaylistEntryModel(QObject *parent)
    : QAbstractListModel(parent) {}

int PlaylistEntryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant PlaylistEntryModel::data(const QModelIndex &index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const PlaylistEntry &entry = m_entries.at(index.row());
    switch (role) {
    case IndexRole:
        return entry.index;
    case TitleRole:
        return entry.title;
    case DurationRole:
        return durationText(entry.durationSeconds);
    case ThumbnailRole:
        return entry.thumbnail;
    case ChosenRole:
        return m_chosen.at(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaylistEntryModel::roleNames() const {
    return {{IndexRole, "entryIndex"},
            {TitleRole, "title"},
            {DurationRole, "duration"},
            {ThumbnailRole, "thumbnail"},
            {ChosenRole, "chosen"}};
}

// Counts are taken before the reset so countChanged and chosenCountChanged fire only when a value
// really changes.
void PlaylistEntryModel::setEntries(const QList<PlaylistEntry> &entries) {
    const qsizetype before = m_entries.size();
    const qsizetype chosenBefore = m_chosenCount;
    beginResetModel();
    m_entries = entries;
    m_chosen = QList<bool>(entries.size(), true);
    m_chosenCount = entries.size();
    endResetModel();
    if (before != m_entries.size())
        emit countChanged();
    if (chosenBefore != m_chosenCount)
        emit chosenCountChanged();
}

void PlaylistEntryModel::setChosen(int row, bool chosen) {
    if (row < 0 || row >= m_entries.size() || m_chosen.at(row) == chosen)
        return;
    m_chosen[row] = chosen;
    m_chosenCount += chosen ? 1 : -1;
    emit dataChanged(index(row), index(row), {ChosenRole});
    emit chosenCountChanged();
}

void PlaylistEntryModel::chooseEvery(bool chosen) {
    // An empty list returns here, because index(size - 1) would otherwise name row -1.
    if (m_entries.isEmpty())
        return;
    m_chosen.fill(chosen);
    const qsizetype before = m_chosenCount;
    m_chosenCount = chosen ? m_entries.size() : 0;
    emit dataChanged(index(0), index(static_cast<int>(m_entries.size()) - 1), {ChosenRole});
    if (before != m_chosenCount)
        emit chosenCountChanged();
}

QList<PlaylistEntry> PlaylistEntryModel::chosenEntries() const {
    QList<PlaylistEntry> chosen;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_chosen.at(i))
            chosen.append(m_entries.at(i));
    }
    return chosen;
}

QString PlaylistEntryModel::durationText(double seconds) {
    // The negated comparison also rejects NaN, and anything under one second counts as unknown and
    // yields an empty string.
    if (!(seconds >= 1) || !std::isfinite(seconds))
        return {};
    // For example, 3723.4 rounds to 3723, giving 1 hour, 2 minutes and 3 seconds, so "1:02:03".
    // With no hours the minutes are not padded: 65 gives "1:05".
    const qint64 total = std::llround(seconds);
    const qint64 hours = total / 3600;
    const QString minutesSeconds =
        QString::number(total / 60 % 60).rightJustified(hours ? 2 : 1, u'0') + u':' +
        QString::number(total % 60).rightJustified(2, u'0');
    return hours ? QString(QString::number(hours) + u':' + minutesSeconds) : minutesSeconds;
}
