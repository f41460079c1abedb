/*
 * Tests how QueueScreen smooths drawn progress. applyJobs sets each job's target fraction, and
 * each smoothProgress call moves the shown value one tick toward that target. shownProgress
 * exposes the shown values by job id, and smoothing reports whether any value still has a gap to
 * close. The screen is built with no parent and a StatusLine made from an empty string. The tests
 * cover step sizes, when the ticker runs, and how removed jobs drop out.
 */
#include "queue/QueueScreen.h"

#include "page_services/StatusLine.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Only id and progress vary. Every other field is a fixed placeholder.
DownloadJob job(const QString &id, double progress) {
    return DownloadJob{.id = id,
                       .url = QStringLiteral("u"),
                       .title = QStringLiteral("t"),
                       .progress = progress,
                       .status = QStringLiteral("s")};
}

} // namespace

class TestQueueScreen : public QObject {
    Q_OBJECT
private slots:
    void smoothProgress_data() {
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("target");
        QTest::addColumn<QList<double>>("steps");
        // A large gap closes by 0.012 per tick: 0.10, then 0.112, 0.124 and 0.136.
        QTest::addRow("climbs by 0.012") << 0.10 << 0.50 << QList<double>{0.112, 0.124, 0.136};
        // Near the end the step is larger: 0.95 reaches 0.985 in one tick, then lands on 0.995 and
        // stays there.
        QTest::addRow("fast near the end, never past it")
            << 0.95 << 0.995 << QList<double>{0.985, 0.995, 0.995};
        // A lower target is taken in one tick, with no gradual descent.
        QTest::addRow("drops at once") << 0.80 << 0.0 << QList<double>{0.0, 0.0};
        // A gap of 0.002, under 0.003, snaps straight to the target.
        QTest::addRow("snaps within 0.003") << 0.498 << 0.50 << QList<double>{0.50};
        // A gap of 0.01 is smaller than one 0.012 step, so the tick lands exactly on 0.50 rather
        // than past it.
        QTest::addRow("last step lands on target") << 0.49 << 0.50 << QList<double>{0.50};
    }
    void smoothProgress() {
        QFETCH(double, shown);
        QFETCH(double, target);
        QFETCH(QList<double>, steps);
        StatusLine status(QString{});
        QueueScreen queue(nullptr, &status);
        queue.applyJobs({job(QStringLiteral("a"), shown)});
        // The first sighting of a job shows its progress at once, with no climb from zero.
        QCOMPARE(queue.shownProgress().value(QStringLiteral("a")), shown);
        queue.applyJobs({job(QStringLiteral("a"), target)});
        for (double expected : steps) {
            queue.smoothProgress();
            // The 1e-9 tolerance absorbs floating sums. On failure the message prints the shown
            // value.
            QVERIFY2(qAbs(queue.shownProgress().value(QStringLiteral("a")) - expected) < 1e-9,
                     qPrintable(QString::number(queue.shownProgress().value(QStringLiteral("a")))));
        }
    }

    // The ticker runs only while a drawn progress has somewhere to go.
    void tickerRunsOnlyWhileProgressMoves() {
        StatusLine status(QString{});
        QueueScreen queue(nullptr, &status);
        QVERIFY(!queue.smoothing());
        queue.applyJobs({job(QStringLiteral("a"), 0.0)});
        // A first sighting shows the value directly, so nothing is left to smooth.
        QVERIFY(!queue.smoothing());
        queue.applyJobs({job(QStringLiteral("a"), 0.05)});
        QVERIFY(queue.smoothing());
        // From 0 to 0.05 takes five ticks: 0.012, 0.024, 0.036, 0.048, then the 0.002 gap snaps.
        // Ten ticks is a bound that stops the loop if it never settles.
        for (int step = 0; step < 10 && queue.smoothing(); ++step)
            queue.smoothProgress();
        QCOMPARE(queue.shownProgress().value(QStringLiteral("a")), 0.05);
        QVERIFY(!queue.smoothing());
        // Reapplying the value already shown must not restart the ticker.
        queue.applyJobs({job(QStringLiteral("a"), 0.05)});
        QVERIFY(!queue.smoothing());
        queue.applyJobs({job(QStringLiteral("a"), 0.5)});
        QVERIFY(queue.smoothing());
        // The job vanishes while a gap remains. One tick notices that nothing is left and stops.
        queue.applyJobs({});
        queue.smoothProgress();
        QVERIFY(!queue.smoothing());
    }

    void removedJobsLoseTheirProgressAndEmptyListsDoNothing() {
        StatusLine status(QString{});
        QueueScreen queue(nullptr, &status);
        queue.applyJobs({job(QStringLiteral("a"), 0.3), job(QStringLiteral("b"), 0.6)});
        queue.applyJobs({job(QStringLiteral("b"), 0.6)});
        // Job a left the list, so its shown value is gone and only b remains.
        QCOMPARE(queue.shownProgress().keys(), QList<QString>{QStringLiteral("b")});
        queue.applyJobs({});
        // The spy starts after the list is empty, so it sees only the tick below. With no jobs
        // that tick must touch no row.
        QSignalSpy rows(queue.model(), &QAbstractItemModel::dataChanged);
        queue.smoothProgress();
        QCOMPARE(rows.count(), 0);
        QVERIFY(queue.shownProgress().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQueueScreen)
#include "tst_queuescreen.moc"
