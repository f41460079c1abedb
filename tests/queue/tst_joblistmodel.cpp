/*
 * Tests JobListModel, which turns whole job-list snapshots into row inserts, removals and
 * dataChanged signals rather than model resets. It also keeps at most eight rows, picks one
 * message text per row and formats percentages. Each test builds a fresh model, feeds it snapshots
 * through applySnapshot (and drawn progress through applyShownProgress), then reads rows back
 * through the model's roles. QAbstractItemModelTester watches the structural tests and checks
 * every emitted signal against the rows. Data-driven tests cover the Cancel role for each job
 * state and the rounding of percentText.
 */
#include "queue/JobListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds a job with only the fields the tests vary: progress defaults to zero and state to
// Running. The status text is the same for every job, so rows differ only by id, progress and
// state.
DownloadJob job(const QString &id, double progress = 0, JobState state = JobState::Running) {
    return DownloadJob{.id = id,
                       .state = state,
                       .url = QStringLiteral("u"),
                       .progress = progress,
                       .status = QStringLiteral("Starting engine...")};
}

// Reads the JobIdRole of each row in order, so a comparison shows the model's row order as a plain
// list of ids.
QStringList ids(const QAbstractItemModel &model) {
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data(JobListModel::JobIdRole).toString();
    return list;
}

} // namespace

class TestJobListModel : public QObject {
    Q_OBJECT
private slots:
    void jobSnapshotsBecomeSmallRowChanges() {
        JobListModel model;
        // After each change the tester checks that inserts, removals and dataChanged agree with
        // rowCount and the indexes. Any mismatch fails the running Qt test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // Each snapshot puts one new job at the front. Three inserts with no reset show that the
        // model matches rows by id rather than rebuilding them.
        model.applySnapshot({job("a")}, {});
        model.applySnapshot({job("b"), job("a")}, {});
        model.applySnapshot({job("c"), job("b"), job("a")}, {});
        QCOMPARE(ids(model), (QStringList{"c", "b", "a"}));
        QCOMPARE(inserted.size(), 3);

        // A progress line changes one row only.
        changed.clear();
        // Only job b moves, from 0 to 0.5, so exactly one dataChanged is expected, starting at b's
        // row 1.
        model.applySnapshot({job("c"), job("b", 0.5), job("a")}, {});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toModelIndex().row(), 1);

        // A completed job leaves from the middle.
        model.applySnapshot({job("c"), job("a")}, {});
        // The removed spy was never cleared, so this count covers every snapshot so far: b is the
        // only row ever removed.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(ids(model), (QStringList{"c", "a"}));
        // No snapshot in this test may fall back to a model reset.
        QCOMPARE(reset.size(), 0);

        // Smoothed progress changes only the drawn roles.
        changed.clear();
        // applyShownProgress maps job ids to drawn fractions. After b left, a is at row 1, and 0.3
        // shows as "30%".
        model.applyShownProgress({{QStringLiteral("a"), 0.3}});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.index(1).data(JobListModel::PercentTextRole).toString(),
                 QStringLiteral("30%"));
    }

    // Ten jobs arrive but only eight rows are kept.
    void jobRowsStopAtEight() {
        JobListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        JobList jobs;
        for (int i = 0; i < 10; ++i)
            jobs << job(QString::number(i));
        model.applySnapshot(jobs, {});
        QCOMPARE(model.rowCount(), 8);
        // removeAt(2) twice drops ids "2" and "3", because "3" shifts into index 2 after the first
        // call. Jobs "8" and "9" then fill the eight rows.
        jobs.removeAt(2);
        jobs.removeAt(2);
        model.applySnapshot(jobs, {});
        QCOMPARE(ids(model), (QStringList{"0", "1", "4", "5", "6", "7", "8", "9"}));
    }

    // Checks MessageRole per row. A set error is shown word for word, and a failed job without one
    // reads "Failed".
    void failedRowsShowTheRawError() {
        JobListModel model;
        DownloadJob failed = job("f", 0.2, JobState::Failed);
        DownloadJob silent = job("g", 0, JobState::Failed);
        failed.error = QStringLiteral("ERROR: HTTP Error 403: Forbidden");
        DownloadJob running = job("r");
        running.status = QStringLiteral("[download] 10% of 403.00MiB");
        model.applySnapshot({failed, silent, running}, {});
        QCOMPARE(model.index(0).data(JobListModel::MessageRole).toString(),
                 QStringLiteral("ERROR: HTTP Error 403: Forbidden"));
        QCOMPARE(model.index(1).data(JobListModel::MessageRole).toString(),
                 QStringLiteral("Failed"));
        // The third row is checked only by the start of its message, so the rest of that text can
        // change without failing here.
        QVERIFY(model.index(2)
                    .data(JobListModel::MessageRole)
                    .toString()
                    .startsWith(QStringLiteral("The site blocked access.")));
        // FailedRole follows the Failed state whatever the message says.
        QVERIFY(model.index(0).data(JobListModel::FailedRole).toBool());
    }

    // The row offers "Cancel" only while the job runs and has not been asked to stop yet.
    void rowsOfferCancelWhileRunning_data() {
        // Each row pairs a state with a status text a job in that state would carry, so the role
        // is tested with realistic text.
        QTest::addColumn<JobState>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancellable");
        QTest::addRow("running") << JobState::Running << "[download] 10% of 3.00MiB" << true;
        QTest::addRow("being cancelled") << JobState::Cancelling << "Cancelling..." << false;
        QTest::addRow("cancelled") << JobState::Cancelled << "Failed" << false;
        QTest::addRow("failed") << JobState::Failed << "Failed" << false;
        QTest::addRow("completed") << JobState::Completed << "Completed" << false;
    }
    // Each row builds its own one-job model. In these rows, only the Running state yields a true
    // CancellableRole.
    void rowsOfferCancelWhileRunning() {
        QFETCH(JobState, state);
        QFETCH(QString, status);
        QFETCH(bool, cancellable);
        JobListModel model;
        DownloadJob shown = job("j", 0.3, state);
        shown.status = status;
        model.applySnapshot({shown}, {});
        QCOMPARE(model.index(0).data(JobListModel::CancellableRole).toBool(), cancellable);
    }

    // The expected texts show rounding to the nearest whole percent, with halves going up (0.005
    // gives 1%, 0.995 gives 100%), and clamping above one (1.7 gives 100%).
    void percentText_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::addRow("0.453") << 0.453 << "45%";
        QTest::addRow("0.995") << 0.995 << "100%";
        QTest::addRow("0.004") << 0.004 << "0%";
        QTest::addRow("0.005") << 0.005 << "1%";
        QTest::addRow("above one") << 1.7 << "100%";
    }
    void percentText() {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        // The global qualifier calls the free function rather than this slot of the same name.
        QCOMPARE(::percentText(fraction), text);
    }
};

// The model needs no windows, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestJobListModel)
#include "tst_joblistmodel.moc"
