// The real views, loaded offscreen: start-up gate, header, menu, gating and the panels.
#include "app/Application.h"
#include "app/HomePage.h"

#include "Fixtures.h"
#include "download_manager/DownloadEngine.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

DownloadJob job(int n, JobState state) {
    return DownloadJob{QString::number(n),
                       state,
                       QStringLiteral("u"),
                       QStringLiteral("Job ") + QString::number(n),
                       QString(),
                       0.25,
                       QStringLiteral("working"),
                       std::nullopt,
                       state == JobState::Failed ? std::optional<QString>(QStringLiteral("boom"))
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

    void headerBreaksBelowAWindowOf620() {
        window->resize(620, 800);
        QTRY_VERIFY(item("headerWide")->isVisible());
        QVERIFY(!item("headerNarrow")->isVisible());
        window->resize(619, 800);
        QTRY_VERIFY(item("headerNarrow")->isVisible());
        QVERIFY(!item("headerWide")->isVisible());
    }

    // The sheet rests on the bottom edge, and its button is drawn inside the window.
    void verifySheetInPlace(QObject *sheet) {
        QTRY_VERIFY(sheet->property("opened").toBool());
        const qreal height = sheet->property("height").toReal();
        QCOMPARE(height, sheet->property("implicitHeight").toReal());
        QTRY_COMPARE(sheet->property("y").toReal() + height, qreal(window->height()));
        QQuickItem *button = nullptr;
        QList<QQuickItem *> pending{sheet->property("contentItem").value<QQuickItem *>()};
        while (!pending.isEmpty() && !button) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName() == u"saveBridgeButton")
                button = next;
            pending << next->childItems();
        }
        QVERIFY(button);
        QVERIFY(button->height() > 0);
        QTRY_VERIFY(
            QRectF(0, 0, window->width(), window->height())
                .contains(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))));
    }

    void sheetsStayInPlaceWhenResizedAndReopened() {
        window->resize(600, 900);
        auto *sheet = item<QObject>("bridgeSheet");
        QVERIFY(sheet);
        for (int opening = 0; opening < 2; ++opening) {
            QMetaObject::invokeMethod(sheet, "open");
            verifySheetInPlace(sheet);
            window->resize(1280, 800);
            verifySheetInPlace(sheet);
            window->resize(600, 900);
            verifySheetInPlace(sheet);
            QMetaObject::invokeMethod(sheet, "close");
            QTRY_VERIFY(!sheet->property("visible").toBool());
        }
    }

    void wrappedLinksShowEveryLine() {
        window->resize(600, 900);
        auto *box = item("linkBox");
        page->downloadForm()->setLinkText(
            QStringLiteral("Have a look at these: https://example.com/watch?v=1&list=abcdefghijklm"
                           "nopqrstuvwxyz0123456789 and https://example.org/clip/77?start=30&t=12"
                           "0&feature=shared_from_the_app_on_a_phone_with_a_long_name"));
        box->setProperty("cursorPosition", box->property("length"));
        QTRY_VERIFY(box->property("lineCount").toInt() >= 4);
        QVERIFY(box->property("lineCount").toInt() <= 7);
        // The whole text fits: nothing scrolls the first line away.
        auto *scroller = item("linkScroller");
        QTRY_VERIFY(box->implicitHeight() <= scroller->height());
        QCOMPARE(box->mapToItem(scroller, QPointF(0, 0)).y(), 0.0);
        page->downloadForm()->setLinkText(QString());
    }

    void iconsComeFromTheIconFont() {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        const QFont iconFont(QStringLiteral("Material Icons"));
        QVERIFY(QFontInfo(iconFont).family() == QStringLiteral("Material Icons"));
        const QFontMetrics metrics(iconFont);
        int icons = 0;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            pending << next->childItems();
            if (!next->isVisible() || !next->property("glyphs").isValid())
                continue;
            ++icons;
            const QString name = next->property("name").toString();
            const QString glyph = next->property("text").toString();
            QVERIFY2(!glyph.isEmpty(), qPrintable(name));
            QCOMPARE(next->property("font").value<QFont>().family(), iconFont.family());
            for (const uint code : glyph.toUcs4())
                QVERIFY2(metrics.inFontUcs4(code), qPrintable(name));
        }
        QVERIFY(icons >= 4);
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
            jobs << job(i, i % 3 == 0 ? JobState::Failed : JobState::Running);
        jobs[1].status = DownloadJob::cancellingStatus;
        emit page->engine()->jobsPublished(jobs);
        QTRY_COMPARE(visibleNamed("retryButton").size(), 3); // jobs 0, 3 and 6 of the first eight
        QCOMPARE(visibleNamed("clearButton").size(), 3);
        // Jobs 2, 4, 5 and 7: job 1 is already being cancelled.
        QCOMPARE(visibleNamed("cancelButton").size(), 4);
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
