// The History page with a long history, in the real window offscreen: only the rows in sight
// exist, and Open and Delete act on the entry of the row pressed after scrolling.
#include "app/Application.h"
#include "app/HomePage.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"
#include "base/FormatSize.h"
#include "download_manager/DownloadEngine.h"
#include "history/HistoryScreen.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

constexpr int entries = 5000;

QString idOf(int n) {
    return QStringLiteral("job-%1").arg(n);
}

} // namespace

class TestHistoryPanel : public QObject {
    Q_OBJECT
private:
    TempHome home;
    QTemporaryDir tools;
    QString openedLog;
    std::unique_ptr<ScopedEnv> path;
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    LoadedApp loaded;
    QQuickWindow *window = nullptr;
    HomePage *page = nullptr;
    QQuickItem *list = nullptr;

    QList<QQuickItem *> rowDelegates() {
        QList<QQuickItem *> rows;
        for (QQuickItem *child :
             list->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (child->objectName() == u"historyRow")
                rows << child;
        }
        return rows;
    }
    // The delegate showing that row, once the view has placed it.
    QQuickItem *rowAt(int row) {
        for (QQuickItem *delegate : rowDelegates()) {
            if (delegate->isVisible() && delegate->property("index").toInt() == row)
                return delegate;
        }
        return nullptr;
    }
    void click(QQuickItem *button) {
        QVERIFY(button);
        const QPointF centre = button->mapToScene(QPointF(button->width(), button->height()) / 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }
    QString outputOf(int n) const {
        return home.supportDir() + QStringLiteral("/downloads/%1.mp4").arg(n);
    }

private slots:
    void initTestCase() {
        setUpApplication();
        // The system opener, played by a script that notes what it was asked to open.
        openedLog = tools.path() + QStringLiteral("/opened");
        writeScript(tools.path() + QStringLiteral("/xdg-open"),
                    "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedLog.toUtf8() + "'\n");
        path = std::make_unique<ScopedEnv>("PATH", tools.path().toUtf8() + ':' + qgetenv("PATH"));

        placeEngine(home.supportDir(), "#!/bin/sh\nexit 0\n");
        HistoryList history;
        for (int n = 0; n < entries; ++n)
            history << HistoryEntry{idOf(n),   QStringLiteral("Clip number %1").arg(n),
                                    QString(), outputOf(n),
                                    1536 * n,  Instant::now()};
        writeFile(home.supportDir() + QStringLiteral("/history.json"), encodeHistory(history));

        QVERIFY(loaded.load());
        window = loaded.window;
        window->resize(1280, 800);
        page = loaded.waitForPage();
        QVERIFY(page);
        QVERIFY(LoadedApp::waitForStartup(page));
        QCOMPARE(page->history()->model()->rowCount(), entries);

        page->setCurrentPage(HomePage::Page::History);
        QTRY_VERIFY(list = findNamed(window->contentItem(), "historyRows"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The window may have been shown long before (start-up takes its time): the new page
        // must have been laid out before its rows are looked at.
        QTRY_VERIFY(list->width() > window->width() / 2);
    }

    // Once laid out, the page draws nothing until something on it changes. (The list view's
    // built-in highlight used to follow row 0 and animate its size for seconds after every
    // layout, redrawing the whole window all the while.)
    void theShownPageStopsDrawing() {
        QTRY_VERIFY(rowAt(0));
        int frames = 0;
        const QMetaObject::Connection counting =
            connect(window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        QTest::qWait(1000); // what the layout still settles is drawn in this
        frames = 0;
        QTest::qWait(1000);
        disconnect(counting);
        QVERIFY2(frames <= 2, qPrintable(QString::number(frames)));
    }

    void onlyTheRowsInSightExist() {
        QTRY_VERIFY(rowAt(0));
        QCOMPARE(findNamed(window->contentItem(), "historyCount")->property("text").toString(),
                 QStringLiteral("5000 item(s)"));
        QVERIFY2(rowDelegates().size() < 100, qPrintable(QString::number(rowDelegates().size())));
        // The card ends inside the window: the rows scroll within it.
        QVERIFY(list->mapToScene(QPointF(0, list->height())).y() <= window->height());

        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(rowAt(entries - 1));
        QVERIFY2(rowDelegates().size() < 100, qPrintable(QString::number(rowDelegates().size())));
    }

    void openAndDeleteActOnTheRowPressedAfterScrolling() {
        const int row = 4321;
        QVERIFY(QDir().mkpath(home.supportDir() + QStringLiteral("/downloads")));
        writeFile(outputOf(row), "media");
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row),
                                  Q_ARG(int, 1 /* ListView.Center */));
        QTRY_VERIFY(rowAt(row));
        QCOMPARE(rowAt(row)->property("jobId").toString(), idOf(row));

        click(findNamed(rowAt(row), "openButton"));
        QTRY_COMPARE(readFile(openedLog), outputOf(row).toUtf8() + '\n');

        // Delete asks first; Cancel keeps the entry and its file.
        auto *dialog = findNamed<QObject>(window->contentItem(), "deleteDialog");
        QVERIFY(dialog);
        click(findNamed(rowAt(row), "deleteButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        click(findNamed(window->contentItem(), "cancelDeleteButton"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(page->history()->model()->rowCount(), entries);
        QVERIFY(QFile::exists(outputOf(row)));

        click(findNamed(rowAt(row), "deleteButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        click(findNamed(window->contentItem(), "confirmDeleteButton"));
        QTRY_COMPARE(page->history()->model()->rowCount(), entries - 1);
        const HistoryList left = page->engine()->history();
        QVERIFY(std::none_of(left.begin(), left.end(),
                             [&](const HistoryEntry &e) { return e.jobId == idOf(row); }));
        QVERIFY(!QFile::exists(outputOf(row)));
        // The row that took its place is the next entry.
        QTRY_COMPARE(rowAt(row)->property("jobId").toString(), idOf(row + 1));
    }

    // A row tells one download from another: when it completed, its format and size, and its
    // file's name.
    void rowsShowDateFormatAndFile() {
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(rowAt(1));
        const HistoryEntry entry = page->history()->model()->entryAt(1);
        const QString date = QLocale().toString(
            QDateTime::fromMSecsSinceEpoch(entry.completedAt.microsSinceEpoch / 1000),
            QLocale::ShortFormat);
        QCOMPARE(findNamed(rowAt(1), "historyDetails")->property("text").toString(),
                 date + QStringLiteral("  ·  MP4  ·  ") + formatSize(entry.filesize));
        QCOMPARE(findNamed(rowAt(1), "historyFileName")->property("text").toString(),
                 QFileInfo(entry.outputFile).fileName());
    }

    // The search field keeps the rows whose title holds its text, in any case; emptied, every
    // row is back.
    void searchFiltersByTitle() {
        auto *field = findNamed(window->contentItem(), "historySearch");
        QVERIFY(field);
        page->history()->setFilterText(QStringLiteral("NUMBER 432"));
        QTRY_COMPARE(findNamed(window->contentItem(), "historyCount")->property("text").toString(),
                     QStringLiteral("10 item(s)")); // 432 and 4320 to 4329 but the deleted 4321
        QCOMPARE(field->property("text").toString(), QStringLiteral("NUMBER 432"));
        QTRY_VERIFY(rowAt(0));
        QCOMPARE(rowAt(0)->property("title").toString(), QStringLiteral("Clip number 432"));
        page->history()->setFilterText(QString());
        QTRY_COMPARE(page->history()->model()->rowCount(), page->engine()->history().size());
    }

    void aStaleRowFallsBackToTheEntryId() {
        // The view pressed row 10 while it showed entry 12; the history has changed since.
        QFile::remove(openedLog);
        writeFile(outputOf(12), "media");
        page->history()->openRow(10, idOf(12));
        QTRY_COMPARE(readFile(openedLog), outputOf(12).toUtf8() + '\n');
        // An entry that is gone leaves nothing to act on.
        QFile::remove(openedLog);
        page->history()->openRow(10, idOf(4321));
        page->history()->deleteRow(10, idOf(4321));
        QTest::qWait(300);
        QVERIFY(!QFile::exists(openedLog));
        QCOMPARE(page->history()->model()->rowCount(), entries - 1);
    }
};

QTEST_MAIN(TestHistoryPanel)
#include "tst_historypanel.moc"
