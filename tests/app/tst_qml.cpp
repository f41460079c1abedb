// The real views, loaded offscreen: start-up gate, header, menu, gating and the panels.
#include "app/Application.h"
#include "app/HomePage.h"

#include "Fixtures.h"
#include "download_manager/DownloadEngine.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

DownloadJob job(int n, const QString &state) {
    return DownloadJob{QString::number(n),
                       state,
                       QStringLiteral("u"),
                       QStringLiteral("Job ") + QString::number(n),
                       QString(),
                       0.25,
                       QStringLiteral("working"),
                       std::nullopt,
                       state == u"failed" ? std::optional<QString>(QStringLiteral("boom"))
                                          : std::nullopt};
}

} // namespace

class TestQml : public QObject {
    Q_OBJECT
private:
    TempHome home;
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow *window = nullptr;
    HomePage *page = nullptr;

    // The object of that name: items through the visual tree (views that a Repeater builds are
    // not QObject children of the window), everything else through its owner's children.
    template <typename T = QQuickItem> T *item(const char *name) {
        QList<QObject *> pending{window->contentItem()};
        QSet<QObject *> seen;
        while (!pending.isEmpty()) {
            QObject *next = pending.takeFirst();
            if (seen.contains(next))
                continue;
            seen.insert(next);
            if (next->objectName() == QLatin1String(name)) {
                if (T *found = qobject_cast<T *>(next))
                    return found;
            }
            pending << next->children();
            if (auto *visual = qobject_cast<QQuickItem *>(next)) {
                for (QQuickItem *child : visual->childItems())
                    pending << child;
            }
        }
        return nullptr;
    }
    // Visible items of that name, walking the visual tree (delegates included).
    QList<QQuickItem *> visibleNamed(const char *name) {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            if (!next->isVisible())
                continue;
            if (next->objectName() == QLatin1String(name))
                found << next;
            pending << next->childItems();
        }
        return found;
    }

private slots:
    void initTestCase() {
        setUpApplication();
        placeEngine(home.supportDir(), "#!/bin/sh\nexit 0\n");
        qml = std::make_unique<QQmlApplicationEngine>();
        qml->load(QUrl(QStringLiteral("qrc:/Vidlark/DownloaderApp.qml")));
        QVERIFY(!qml->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(qml->rootObjects().first());
        QVERIFY(window);
    }

    void splashGivesWayToTheHomeView() {
        QTRY_VERIFY(item("homeView"));
        QTRY_VERIFY(!item("splash")->isVisible());
        page = item("homeView")->property("page").value<HomePage *>();
        QVERIFY(page);
        QTRY_VERIFY(!page->busy());
        QVERIFY(page->engineReady());
        QCOMPARE(item("statusText")->property("text").toString(),
                 QStringLiteral("Engine activated"));
        QCOMPARE(item("chipLabel")->property("text").toString(), QStringLiteral("Ready"));
        QCOMPARE(item("engineLine")->property("text").toString(),
                 QStringLiteral("Engine activated"));
    }

    void headerBreaksBelow620() {
        QQuickItem *header = item("appHeader");
        header->setWidth(620);
        QVERIFY(item("headerWide")->isVisible());
        QVERIFY(!item("headerNarrow")->isVisible());
        header->setWidth(619);
        QVERIFY(!item("headerWide")->isVisible());
        QVERIFY(item("headerNarrow")->isVisible());
    }

    void buttonsFollowTheFlags() {
        QVERIFY(item("analyzeButton")->isEnabled());
        QVERIFY(item("downloadSelectedButton")->isEnabled());
        QVERIFY(item("updateEngineButton")->isEnabled());
        page->downloadForm()->setLinkText(QStringLiteral("https://a.example.com/x"));
        auto analysis =
            page->downloadForm()->analyseFirstLink(); // the fake engine answers nothing useful
        QVERIFY(!item("analyzeButton")->isEnabled());
        QVERIFY(!item("downloadSelectedButton")->isEnabled());
        await(std::move(analysis));
        QVERIFY(item("analyzeButton")->isEnabled());
    }

    void queueShowsEightRowsAndRetryOnlyOnFailed() {
        QVERIFY(visibleNamed("noJobs").size() == 1);
        JobList jobs;
        for (int i = 0; i < 10; ++i)
            jobs << job(i, i % 3 == 0 ? QStringLiteral("failed") : QStringLiteral("running"));
        emit page->engine()->jobsPublished(jobs);
        QTRY_COMPARE(visibleNamed("retryButton").size(), 3); // jobs 0, 3 and 6 of the first eight
        QCOMPARE(page->queue()->model()->rowCount(), 8);
        QVERIFY(visibleNamed("noJobs").isEmpty());
        emit page->engine()->jobsPublished({});
    }

    void menuSwitchesPagesAndHighlights() {
        auto *drawer = item<QObject>("menuDrawer");
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QQuickItem *history = item("menuHistory");
        QVERIFY(history);
        QMetaObject::invokeMethod(history, "clicked");
        QCOMPARE(page->currentPage(), HomePage::Page::History);
        QVERIFY(history->property("highlighted").toBool());
        QVERIFY(!item("menuDownload")->property("highlighted").toBool());
        QTRY_VERIFY(item("historyPanel"));
        QCOMPARE(item("historyCount")->property("text").toString(), QStringLiteral("0 item(s)"));
        QTRY_VERIFY(!drawer->property("visible").toBool());

        QMetaObject::invokeMethod(item("menuAbout"), "clicked");
        QCOMPARE(page->currentPage(), HomePage::Page::About);
        QTRY_VERIFY(item("aboutPage"));
        QMetaObject::invokeMethod(item("menuDownload"), "clicked");
        QCOMPARE(page->currentPage(), HomePage::Page::Download);
        QTRY_VERIFY(item("downloadPage"));

        // A page number outside the menu's pages shows the Download page.
        page->setCurrentPage(HomePage::Page::About);
        QTRY_VERIFY(item("aboutPage"));
        page->setProperty("currentPage", 7);
        QCOMPARE(page->currentPage(), HomePage::Page::Download);
        QTRY_VERIFY(item("downloadPage"));
    }
};

QTEST_MAIN(TestQml)
#include "tst_qml.moc"
