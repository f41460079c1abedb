/*
 * Presents history entries as list rows for the views and turns stored values into display text
 * only when a role is asked for: the size through formatSize, the completion time from
 * microseconds into a short local date, and the file name and upper-case extension from the output
 * path. Rows change either by a full reset or by a snapshot diff through applyItems. Both paths
 * compare the row count before and after and emit countChanged only when it moved, so the count
 * property stays quiet for updates of the same size.
 */
#include "history/HistoryListModel.h"

#include "base/FormatSize.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <functional>

HistoryListModel::HistoryListModel(QObject *parent)
    : SnapshotListModel(parent) {}

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{JobIdRole, "jobId"},         {TitleRole, "title"},
            {ThumbnailRole, "thumbnail"}, {OutputFileRole, "outputFile"},
            {SizeTextRole, "sizeText"},   {CompletedTextRole, "completedText"},
            {FileNameRole, "fileName"},   {FormatTextRole, "formatText"}};
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const {
    // Views ask only for valid rows of this flat list, so the row indexes m_rows directly.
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
        return formatSize(entry.filesize);
    case CompletedTextRole:
        // completedAt holds microseconds, and dividing by 1000 gives milliseconds:
        // 1700000000123456 µs becomes 1700000000123 ms, dropping the part below a millisecond.
        return QLocale().toString(
            QDateTime::fromMSecsSinceEpoch(entry.completedAt.microsSinceEpoch / 1000).toLocalTime(),
            QLocale::ShortFormat);
    case FileNameRole:
        return QFileInfo(entry.outputFile).fileName();
    case FormatTextRole:
        // The suffix is the text after the last dot, so "clip.final.mp4" gives "MP4", and a name
        // without a dot gives an empty string.
        return QFileInfo(entry.outputFile).suffix().toUpper();
    default:
        return {};
    }
}

void HistoryListModel::resetTo(const HistoryList &history) {
    const int before = rowCount();
    beginResetModel();
    m_rows = history;
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

// Rows are matched by HistoryEntry's operator==. The in-place update callback leaves the row
// untouched and returns false, and the factory copies the entry, so an entry that differs is
// handled as another entry rather than edited.
void HistoryListModel::applySnapshot(const HistoryList &history) {
    const int before = rowCount();
    // Entries never change in place: a row either stays as it is, or goes, or is new.
    applyItems(
        history, history.size(), std::equal_to<HistoryEntry>(),
        [](HistoryEntry &, const HistoryEntry &) { return false; },
        [](const HistoryEntry &entry) { return entry; });
    if (rowCount() != before)
        emit countChanged();
}
