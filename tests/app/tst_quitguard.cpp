#include "app/QuitGuard.h"

#include "TestSupport.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the engine: whether downloads are unfinished, and a stop that completes when the
// test says so.
class Downloads : public QObject {
    Q_OBJECT
public:
    bool unfinished = false;
    int stops = 0;
    int quits = 0;

signals:
    void stopped();
};

QCoro::Task<> stopDownloads(Downloads *downloads) {
    ++downloads->stops;
    co_await qCoro(downloads, &Downloads::stopped);
}

QuitGuard::Hooks hooksFor(Downloads *downloads) {
    return {.downloadsUnfinished = [downloads] { return downloads->unfinished; },
            .stopDownloads = [downloads] { return stopDownloads(downloads); },
            .quit = [downloads] { ++downloads->quits; }};
}

} // namespace

class TestQuitGuard : public QObject {
    Q_OBJECT
private slots:
    // What closing the window does, by whether downloads run and what the user answers.
    void closingTheWindow_data() {
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<QString>("answer"); // "", "keep open", "quit", "signal"
        QTest::addColumn<bool>("closesAtOnce");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("quits");
        QTest::addRow("nothing runs") << false << QString() << true << 0 << 0;
        QTest::addRow("keep open") << true << QStringLiteral("keep open") << false << 0 << 0;
        QTest::addRow("quit") << true << QStringLiteral("quit") << false << 1 << 1;
        // SIGTERM or SIGINT while the question is shown quits without it.
        QTest::addRow("signal while asking") << true << QStringLiteral("signal") << false << 1 << 1;
    }
    void closingTheWindow() {
        QFETCH(bool, unfinished);
        QFETCH(QString, answer);
        QFETCH(bool, closesAtOnce);
        QFETCH(int, stops);
        QFETCH(int, quits);
        Downloads downloads;
        downloads.unfinished = unfinished;
        QuitGuard guard(hooksFor(&downloads));
        QSignalSpy asking(&guard, &QuitGuard::askingChanged);

        QCOMPARE(guard.closeRequested(), closesAtOnce);
        QCOMPARE(guard.asking(), !closesAtOnce);
        if (answer == u"keep open") {
            guard.keepOpen();
            QVERIFY(!guard.asking());
            // The next close asks again.
            QVERIFY(!guard.closeRequested());
            QVERIFY(guard.asking());
        } else if (answer == u"quit" || answer == u"signal") {
            if (answer == u"quit")
                guard.quitNow();
            else
                guard.quit();
            QVERIFY(!guard.asking());
            QVERIFY(guard.quitting());
            // Until every download has stopped, the window stays and the app runs.
            QVERIFY(!guard.closeRequested());
            QVERIFY(!guard.asking());
            guard.quit(); // a second signal changes nothing
            QCOMPARE(downloads.quits, 0);
            emit downloads.stopped();
            QTRY_COMPARE(downloads.quits, 1);
            QVERIFY(guard.closeRequested());
        }
        QCOMPARE(downloads.stops, stops);
        QCOMPARE(downloads.quits, quits);
        QVERIFY(asking.size() <= 3);
    }
};

QTEST_GUILESS_MAIN(TestQuitGuard)
#include "tst_quitguard.moc"
