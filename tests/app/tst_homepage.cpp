#include "app/HomePage.h"

#include "Fixtures.h"
#include "download_manager/DownloadEngine.h"

#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records every distinct status text the page shows, in order.
QStringList *followStatus(HomePage &page) {
    auto *seen = new QStringList{page.statusText()};
    QObject::connect(&page, &HomePage::changed, &page, [&page, seen] {
        if (seen->last() != page.statusText())
            seen->append(page.statusText());
    });
    QObject::connect(&page, &QObject::destroyed, [seen] { delete seen; });
    return seen;
}

DownloadJob job(const QString &id, double progress) {
    return DownloadJob{id,          JobState::Running, QStringLiteral("u"), QStringLiteral("t"),
                       QString(),   progress,          QStringLiteral("s"), std::nullopt,
                       std::nullopt};
}

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutNetworkShowsTheFailure() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        HomePage page;
        QVERIFY(page.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(!page.engineReady());
        QVERIFY2(page.statusText().startsWith(QStringLiteral("ClientException")),
                 qPrintable(page.statusText()));
        QCOMPARE(page.bridgeUrlText(), QStringLiteral("http://127.0.0.1:8008"));
        QVERIFY(!page.analyzeEnabled());
        QVERIFY(page.updateEngineEnabled());
    }

    void firstStartInstallsAndActivates() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        HomePage page;
        QStringList *seen = followStatus(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(page.engineReady());
        QCOMPARE(*seen, (QStringList{"Updating engine...", "Engine updated", "Local engine ready",
                                     "Engine activated"}));
    }

    void laterStartActivatesBeforeTheBackgroundUpdateEnds() {
        TempHome home;
        ReleaseServer release;
        release.assetDelayMs = 1500;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        HomePage page;
        QStringList *seen = followStatus(page);
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(QStringLiteral("Engine updated")), 20000);
        // With a program in place start-up needs no network: it is activated at once, and the
        // background update reports later.
        QCOMPARE(*seen, (QStringList{"Engine activated", "Engine updated"}));
        QVERIFY(page.engineReady());
    }

    void updateEngineAfterAFailedStartMakesTheEngineReady() {
        TempHome home;
        ReleaseServer release;
        release.mode = ReleaseServer::Mode::Unavailable;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.statusText(), QStringLiteral("Exception: Engine update failed (503)"));
        QVERIFY(!page.engineReady());

        // A failed update leaves the flags as they were.
        await(page.updateEngine());
        QVERIFY(!page.engineReady());
        QVERIFY(!page.busy());

        release.mode = ReleaseServer::Mode::Normal;
        auto update = page.updateEngine();
        QVERIFY(page.busy());
        QVERIFY(!page.updateEngineEnabled());
        await(std::move(update));
        QVERIFY(page.engineReady());
        QVERIFY(!page.busy());
        QCOMPARE(page.statusText(), QStringLiteral("Engine updated"));
    }

    void storedBridgeUrlIsShownAndSavingTrims() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
            .setValue(QStringLiteral("bridgeUrl"), QStringLiteral("not a url at all"));
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.bridgeUrlText(), QStringLiteral("not a url at all"));

        page.setBridgeUrlText(QStringLiteral("  http://127.0.0.1:8008/ "));
        QStringList *seen = followStatus(page);
        await(page.saveBridge());
        QCOMPARE(QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
                     .value(QStringLiteral("bridgeUrl"))
                     .toString(),
                 QStringLiteral("http://127.0.0.1:8008"));
        QCOMPARE(seen->value(1), QStringLiteral("Bridge URL saved"));
        QCOMPARE(page.bridgeUrlText(), QStringLiteral("http://127.0.0.1:8008"));
        QCOMPARE(page.statusText(), QStringLiteral("Engine activated"));

        // Blank or a single slash stores nothing and says nothing.
        const QString before = page.statusText();
        page.setBridgeUrlText(QStringLiteral(" / "));
        await(page.saveBridge());
        QCOMPARE(page.statusText(), before);
        QCOMPARE(QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
                     .value(QStringLiteral("bridgeUrl"))
                     .toString(),
                 QStringLiteral("http://127.0.0.1:8008"));
    }

    void pageGoneDuringStartupTouchesNothing() {
        TempHome home;
        ReleaseServer release;
        release.assetDelayMs = 500;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        auto *page = new HomePage;
        QPointer<DownloadEngine> engine = page->engine();
        delete page;
        // The engine finishes its install on its own, then goes.
        QTRY_VERIFY_WITH_TIMEOUT(engine.isNull(), 20000);
        QVERIFY(QFileInfo(home.supportDir() + QStringLiteral("/bin/yt-dlp")).isExecutable());
    }

    void smoothProgress_data() {
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("target");
        QTest::addColumn<QList<double>>("steps");
        QTest::addRow("climbs by 0.012") << 0.10 << 0.50 << QList<double>{0.112, 0.124, 0.136};
        QTest::addRow("fast near the end, never past it")
            << 0.95 << 0.995 << QList<double>{0.985, 0.995, 0.995};
        QTest::addRow("drops at once") << 0.80 << 0.0 << QList<double>{0.0, 0.0};
        QTest::addRow("snaps within 0.003") << 0.498 << 0.50 << QList<double>{0.50};
        QTest::addRow("last step lands on target") << 0.49 << 0.50 << QList<double>{0.50};
    }
    void smoothProgress() {
        QFETCH(double, shown);
        QFETCH(double, target);
        QFETCH(QList<double>, steps);
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/x");
        HomePage page;
        emit page.engine()->jobsPublished({job(QStringLiteral("a"), shown)});
        QCOMPARE(page.shownProgress().value(QStringLiteral("a")), shown);
        emit page.engine()->jobsPublished({job(QStringLiteral("a"), target)});
        for (double expected : steps) {
            page.smoothProgress();
            QVERIFY2(qAbs(page.shownProgress().value(QStringLiteral("a")) - expected) < 1e-9,
                     qPrintable(QString::number(page.shownProgress().value(QStringLiteral("a")))));
        }
    }

    void removedJobsLoseTheirProgressAndEmptyListsDoNothing() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/x");
        HomePage page;
        emit page.engine()->jobsPublished(
            {job(QStringLiteral("a"), 0.3), job(QStringLiteral("b"), 0.6)});
        emit page.engine()->jobsPublished({job(QStringLiteral("b"), 0.6)});
        QCOMPARE(page.shownProgress().keys(), QList<QString>{QStringLiteral("b")});
        emit page.engine()->jobsPublished({});
        QSignalSpy rows(page.jobModel(), &QAbstractItemModel::dataChanged);
        page.smoothProgress();
        QCOMPARE(rows.count(), 0);
        QVERIFY(page.shownProgress().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHomePage)
#include "tst_homepage.moc"
