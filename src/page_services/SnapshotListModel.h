#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>

// A list model fed whole snapshots of a list. Each snapshot is applied as the smallest set of
// row inserts, removes and changes that a list growing at the top and shrinking anywhere needs,
// so that views redraw only the rows that changed.
template <typename Row> class SnapshotListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

protected:
    // Applies the first `limit` items. sameItem tells whether a row stands for an item (its
    // identity); update refreshes a row that stays from its item and reports whether it changed;
    // makeRow builds the row of a new item.
    template <typename Item, typename SameItem, typename Update, typename MakeRow>
    void applyItems(const QList<Item> &items, qsizetype limit, SameItem sameItem, Update update,
                    MakeRow makeRow) {
        const qsizetype target = std::min(items.size(), limit);
        qsizetype i = 0;
        while (i < target) {
            if (i >= m_rows.size()) {
                // Everything from here on is new (a first snapshot, for one): one insert for
                // all of it, so that a long list arrives as one change.
                beginInsertRows({}, static_cast<int>(i), static_cast<int>(target - 1));
                m_rows.reserve(target);
                for (; i < target; ++i)
                    m_rows.append(makeRow(items.at(i)));
                endInsertRows();
                break;
            }
            const Item &item = items.at(i);
            if (sameItem(m_rows.at(i), item)) {
                if (update(m_rows[i], item)) {
                    const QModelIndex at = index(static_cast<int>(i));
                    emit dataChanged(at, at);
                }
                ++i;
                continue;
            }
            // Is this row's item further down? Then the item here is new; otherwise the row's
            // item has left the list.
            const bool rowStillListed =
                std::any_of(items.begin() + i + 1, items.begin() + target,
                            [&](const Item &other) { return sameItem(m_rows.at(i), other); });
            if (!rowStillListed) {
                beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
                m_rows.removeAt(i);
                endRemoveRows();
                continue;
            }
            beginInsertRows({}, static_cast<int>(i), static_cast<int>(i));
            m_rows.insert(i, makeRow(item));
            endInsertRows();
            ++i;
        }
        if (m_rows.size() > target) {
            beginRemoveRows({}, static_cast<int>(target), static_cast<int>(m_rows.size() - 1));
            m_rows.resize(target);
            endRemoveRows();
        }
    }

    QList<Row> m_rows;
};
