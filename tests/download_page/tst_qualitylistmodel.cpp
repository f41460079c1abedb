/*
 * Checks the quality list model: the text of its rows, and how setSelected marks a row and which
 * rows it reports as changed. It also checks that a new option list keeps the mark on the selected
 * choice where that choice appears again. Every test runs under QAbstractItemModelTester, which
 * fails the test on any breach of the model contract it detects.
 */
#include "download_page/QualityListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Uses the label as both selector and label, with no height.
QualityOption option(const QString &label, const QString &ext, qint64 size) {
    return QualityOption{label, label, ext, std::nullopt, size};
}

// The sizes drive the subtitles. 0 shows "N/A", 1536 bytes shows "1.5 KB" (1536 / 1024), and 500
// is the audio row.
const QList<QualityOption> kOptions{option(QStringLiteral("Best"), QStringLiteral("mp4"), 0),
                                    option(QStringLiteral("1080p"), QStringLiteral("webm"), 1536),
                                    option(QStringLiteral("Audio"), QStringLiteral("m4a"), 500)};

// Reads each row's SelectedRole, so a test can compare all the marks at once.
QList<bool> marks(const QualityListModel &model) {
    QList<bool> marked;
    for (int row = 0; row < model.rowCount(); ++row)
        marked << model.index(row).data(QualityListModel::SelectedRole).toBool();
    return marked;
}

} // namespace

class TestQualityListModel : public QObject {
    Q_OBJECT
private slots:
    void rowsShowLabelAndTypeWithSize() {
        QualityListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setOptions(kOptions);
        QCOMPARE(model.rowCount(), 3);
        const QModelIndex row = model.index(1);
        QCOMPARE(row.data(QualityListModel::LabelRole).toString(), QStringLiteral("1080p"));
        QCOMPARE(row.data(QualityListModel::SubtitleRole).toString(),
                 QStringLiteral("WEBM \u2022 1.5 KB"));
        QCOMPARE(model.index(0).data(QualityListModel::SubtitleRole).toString(),
                 QStringLiteral("MP4 \u2022 N/A"));
        QCOMPARE(model.roleNames().value(QualityListModel::SelectedRole), QByteArray("selected"));
    }

    // Moving the mark redraws only the row it leaves and the row it enters.
    void selectionChangesOnlyTheRowsItLeavesAndEnters_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QualityOption>("to");
        QTest::addColumn<QList<int>>("changedRows");
        QTest::addColumn<QList<bool>>("marked");
        // The mark moves from row 0 to row 2, so both rows are redrawn in that order.
        QTest::addRow("from one row to another")
            << 0 << kOptions.at(2) << QList<int>{0, 2} << QList<bool>{false, false, true};
        // An unlisted choice clears row 1 and marks nothing.
        QTest::addRow("to a choice that is not listed")
            << 1 << option(QStringLiteral("x"), QStringLiteral("mp4"), 0) << QList<int>{1}
            << QList<bool>{false, false, false};
        // Selecting the current choice again emits no change at all.
        QTest::addRow("to the same choice")
            << 1 << kOptions.at(1) << QList<int>{} << QList<bool>{false, true, false};
    }
    void selectionChangesOnlyTheRowsItLeavesAndEnters() {
        QFETCH(int, from);
        QFETCH(QualityOption, to);
        QFETCH(QList<int>, changedRows);
        QFETCH(QList<bool>, marked);
        QualityListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setOptions(kOptions);
        model.setSelected(kOptions.at(from));
        QCOMPARE(model.selectedRow(), from);

        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setSelected(to);
        QList<int> rows;
        // Each emission covers exactly one row and only SelectedRole.
        for (const QList<QVariant> &change : std::as_const(changes)) {
            const auto first = change.at(0).toModelIndex();
            QCOMPARE(change.at(1).toModelIndex(), first);
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{QualityListModel::SelectedRole});
            rows << first.row();
        }
        QCOMPARE(rows, changedRows);
        QCOMPARE(marks(model), marked);
    }

    void newChoicesReplaceTheRowsAndMarkTheChoiceWhereListed() {
        QualityListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setOptions(kOptions);
        model.setSelected(kOptions.at(2));
        // Audio stays selected and is now at row 0.
        model.setOptions({kOptions.at(2), kOptions.at(0)});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(marks(model), (QList<bool>{true, false}));
        model.setOptions({});
        QCOMPARE(model.rowCount(), 0);
        // An empty list leaves no selected row, reported as -1.
        QCOMPARE(model.selectedRow(), -1);
    }
};

QTEST_GUILESS_MAIN(TestQualityListModel)
#include "tst_qualitylistmodel.moc"
