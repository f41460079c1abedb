/*
 * Tests that HistoryListModel turns successive whole-list snapshots into row inserts and removals.
 * QAbstractItemModelTester fails the test on any inconsistent model signal along the way.
 */
#include "history/HistoryListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Title "T" plus id, file "/f/" plus id; the fixed Instant makes entries differ only by id and
// size.
HistoryEntry entry(const QString &id, qint64 size = 0) {
    return HistoryEntry{id,   QStringLiteral("T") + id, QString(), QStringLiteral("/f/") + id,
                        size, Instant{1, false}};
}

} // namespace

class TestHistoryListModel : public QObject {
    Q_OBJECT
private slots:
    void historySnapshotsInsertAtTopAndRemoveAnywhere() {
        HistoryListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.applySnapshot({entry("2", 1536), entry("1")});
        QCOMPARE(inserted.size(), 1); // a first snapshot arrives as one insert of all its rows
        // rowsInserted carries (parent, first, last): a last of 1 means rows 0 to 1 were inserted
        // together.
        QCOMPARE(inserted.at(0).at(2).toInt(), 1);
        model.applySnapshot({entry("3"), entry("2", 1536), entry("1")});
        QCOMPARE(inserted.size(), 2);
        // The new entry "3" lands at the top: first and last are both 0.
        QCOMPARE(inserted.at(1).at(1).toInt(), 0);
        QCOMPARE(inserted.at(1).at(2).toInt(), 0);
        model.applySnapshot({entry("3"), entry("1")});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        model.applySnapshot({entry("2", 1536)});
        // 1536 bytes show as 1536 / 1024 = "1.5 KB".
        QCOMPARE(model.index(0).data(HistoryListModel::SizeTextRole).toString(),
                 QStringLiteral("1.5 KB"));
        model.applySnapshot({});
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHistoryListModel)
#include "tst_historylistmodel.moc"
