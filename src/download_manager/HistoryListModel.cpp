/*
 * Presents the history entries to views as a flat list model with named roles, and brings its rows
 * in line with each new history list through single-row inserts and removals, so views keep their
 * state; countChanged fires only when the number of rows differs afterwards.
 */
#include "HistoryListModel.h"

#include "engine/QualityOptions.h"

HistoryListModel::HistoryListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int HistoryListModel::rowCount(const QModelIndex &parent) const {
    // A valid parent asks for a child level, which this flat list never has.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{JobIdRole, "jobId"},
            {TitleRole, "title"},
            {ThumbnailRole, "thumbnail"},
            {OutputFileRole, "outputFile"},
            {SizeTextRole, "sizeText"}};
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const HistoryEntry &entry = m_rows.at(index.row());
    switch (role) {
    case JobIdRole:
        return entry.jobId;
    case TitleRole:
        return entry.title;
    case ThumbnailRole:
        return entry.thumbnail;
    case OutputFileRole:
        return entry.outputFile;
    case SizeTextRole:
        // The size reaches views as text from formatSize, not as the raw number.
        return formatSize(entry.filesize);
    default:
        return {};
    }
}

void HistoryListModel::applySnapshot(const HistoryList &history) {
    const int before = rowCount();
    // New entries arrive at the top and deletions leave anywhere: keep the common tail, then
    // walk the rest.
    qsizetype i = 0;
    // For rows A,B,C and history D,A,C: D is inserted before A because A appears later, A matches,
    // B is removed since it appears nowhere after, then C matches.
    while (i < history.size()) {
        if (i < m_rows.size() && m_rows.at(i) == history.at(i)) {
            ++i;
            continue;
        }
        const bool rowStillListed =
            i < m_rows.size() &&
            std::any_of(history.begin() + i + 1, history.end(),
                        [&](const HistoryEntry &e) { return e == m_rows.at(i); });
        if (i < m_rows.size() && !rowStillListed) {
            beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
            m_rows.removeAt(i);
            endRemoveRows();
            continue;
        }
        beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.insert(i, history.at(i));
        endInsertRows();
        ++i;
    }
    // Rows left past the end of the new list are dropped in one removal.
    if (m_rows.size() > history.size()) {
        beginRemoveRows({}, static_cast<int>(history.size()), static_cast<int>(m_rows.size() - 1));
        m_rows.resize(history.size());
        endRemoveRows();
    }
    if (rowCount() != before)
        emit countChanged();
}
