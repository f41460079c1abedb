/*
 * Lists the analysed quality options for the view and marks the single selected option. The
 * selection is stored by value, so it survives setOptions resets. A row shows as selected when it
 * compares equal to the stored option.
 */
#include "download_page/QualityListModel.h"

#include "base/FormatSize.h"

QualityListModel::QualityListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int QualityListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_options.size());
}

QVariant QualityListModel::data(const QModelIndex &index, int role) const {
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const QualityOption &option = m_options.at(index.row());
    switch (role) {
    case LabelRole:
        return option.label;
    case SubtitleRole:
        // The subtitle reads as the upper-cased extension, a bullet, then the formatted size.
        return QString(option.ext.toUpper() + QStringLiteral(" \u2022 ") +
                       formatSize(option.sizeBytes));
    case SelectedRole:
        return m_selected == option;
    case AudioOnlyRole:
        return option.audioOnly;
    default:
        return {};
    }
}

QHash<int, QByteArray> QualityListModel::roleNames() const {
    return {{LabelRole, "label"},
            {SubtitleRole, "subtitle"},
            {SelectedRole, "selected"},
            {AudioOnlyRole, "audioOnly"}};
}

void QualityListModel::setOptions(const QList<QualityOption> &options) {
    beginResetModel();
    m_options = options;
    endResetModel();
}

void QualityListModel::setSelected(const std::optional<QualityOption> &option) {
    if (m_selected == option)
        return;
    // The old and new rows are found by value, and only rows present in the list are refreshed. A
    // row that is both old and new is refreshed only once.
    const int before = selectedRow();
    m_selected = option;
    const int after = selectedRow();
    if (before >= 0)
        emit dataChanged(index(before), index(before), {SelectedRole});
    if (after >= 0 && after != before)
        emit dataChanged(index(after), index(after), {SelectedRole});
}

int QualityListModel::selectedRow() const {
    // Gives -1 when nothing is selected or when the selected option is not among the current
    // options.
    return m_selected ? static_cast<int>(m_options.indexOf(*m_selected)) : -1;
}
