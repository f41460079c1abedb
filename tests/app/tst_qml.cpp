// The real views, loaded offscreen: start-up gate, header, menu, gating and the panels.
#include "app/Application.h"
#include "app/HomePage.h"
#include "app/Startup.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"
#include "download_manager/DownloadEngine.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <memory>
#include <optional>

// Registers the statically linked QML plugin named here, so the views' imports of its module
// resolve when `loaded` builds the window.
Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

// A chat log of about 150,000 characters with two links in it.
QString longChat() {
    // Worked size: "ok see this " is 12 characters, so 72,000 after 6000 repeats; "lol hello " is
    // 10, so 60,000; the first link with its trailing space adds 24 and the last link 23. That
    // makes 132,047 characters, and only the two links are expected back wherever the text is
    // reduced to its links.
    return QStringLiteral("ok see this ").repeated(6000) +
           QStringLiteral("https://a.example.com/1 ") +
           QStringLiteral("lol hello ").repeated(6000) + QStringLiteral("https://b.example.com/2");
}

void setClipboardText(const QString &text) {
    // An empty QString is passed as it is by the edit-menu and clipboard tests to leave the
    // clipboard empty.
    QGuiApplication::clipboard()->setText(text);
    // Confirms the platform clipboard really holds the text before the caller acts on it. On a
    // mismatch the macro returns from this helper only, with the failure recorded, and the caller
    // carries on.
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

// Builds one queue entry from its number and state: job(3, JobState::Failed) gives id "3", title
// "Job 3", progress 0.25, status "working" and the error "boom". Every other state gets no error.
// The tests overwrite state and status afterwards where they need another mix.
DownloadJob job(int n, JobState state) {
    return DownloadJob{.id = QString::number(n),
                       .state = state,
                       .url = QStringLiteral("u"),
                       .title = QStringLiteral("Job ") + QString::number(n),
                       .progress = 0.25,
                       .status = QStringLiteral("working"),
                       .error = state == JobState::Failed
                                    ? std::optional<QString>(QStringLiteral("boom"))
                                    : std::nullopt};
}

} // namespace

// One window and one HomePage serve every test in this class. initTestCase loads them once, and
// init puts the shared state back before each test function.
class TestQml : public QObject {
    Q_OBJECT
private:
    // Members are built in declaration order, so this home and the variable below exist before
    // `loaded` is constructed. In reverse, `loaded` is destroyed first.
    TempHome home;
    // Points the engine's release download at a loopback address before anything is loaded.
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    LoadedApp loaded;
    // Null until initTestCase takes them from `loaded`. Every test afterwards uses them without
    // checking again.
    QQuickWindow *window = nullptr;
    HomePage *page = nullptr;

    // Searches the whole item tree under the content item by object name. The default type is
    // QQuickItem, and popups and drawers are asked for as QObject. The tests treat a null result
    // as "not there", as the focus-ring check relies on.
    template <typename T = QQuickItem> T *item(const char *name) {
        return findNamed<T>(window->contentItem(), name);
    }
    // Every visible item, walking the visual tree (delegates included).
    QList<QQuickItem *> visibleItems() {
        QList<QQuickItem *> found;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            // takeLast makes the walk depth first. The order does not matter to the callers, which
            // only filter and count.
            QQuickItem *next = pending.takeLast();
            // An item that is not visible is dropped together with its children, which are never
            // examined. Rows of a hidden page therefore never count.
            if (!next->isVisible())
                continue;
            found << next;
            pending << next->childItems();
        }
        return found;
    }
    // Matches the object name exactly. The queue test counts buttons with it, so each visible
    // delegate's button counts once.
    QList<QQuickItem *> visibleNamed(const char *name) {
        QList<QQuickItem *> found;
        for (QQuickItem *shown : visibleItems()) {
            if (shown->objectName() == QLatin1String(name))
                found << shown;
        }
        return found;
    }

    QPointF centreOf(QQuickItem *target) {
        // Scene coordinates of the item's middle: a 100x40 item whose top left is at scene (10,
        // 20) gives (60, 40).
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    }
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) {
        // Lays out and draws a frame first: an item that just appeared has its place only then.
        window->grabWindow();
        // toPoint rounds to the nearest pixel. The right button is passed only by
        // pickFromEditMenu.
        QTest::mouseClick(window, button, Qt::NoModifier, centreOf(target).toPoint());
    }
    // Another window takes the focus, then this one gets it back: the app becomes active again.
    void leaveAndReturn() {
        // A plain local window that lives only for this call. It is hidden before the main window
        // asks for focus again.
        QWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        // Waiting here makes the focus change really happen before the second half runs. The
        // clipboard suggestion tests look at the row only after both waits.
        QTRY_COMPARE(QGuiApplication::focusWindow(), &other);
        other.hide();
        window->requestActivate();
        // On a timeout the failure is recorded and the macro returns from this helper only, so the
        // caller's next checks still run.
        QTRY_COMPARE(QGuiApplication::focusWindow(), window);
    }
    // Null when nothing in the window holds active focus.
    QQuickItem *focused() const { return window->activeFocusItem(); }
    // Opens the field's edit menu with a right click and picks the entry.
    void pickFromEditMenu(QQuickItem *field, const char *entry) {
        // The menu is looked up as a child object of the field itself, before it is opened. A
        // field without a menu stops the helper here.
        auto *fieldMenu = field->findChild<QObject *>(QStringLiteral("editMenu"));
        QVERIFY(fieldMenu);
        click(field, Qt::RightButton);
        // The entries are looked for only once the menu reports it is open.
        QTRY_VERIFY(fieldMenu->property("opened").toBool());
        auto *button = fieldMenu->findChild<QQuickItem *>(QLatin1String(entry));
        QVERIFY2(button, entry);
        QVERIFY2(button->isEnabled(), entry);
        // Waiting for a laid-out height keeps the click from landing on an entry that has no size
        // yet.
        QTRY_VERIFY(button->height() > 0);
        click(button);
        // The menu must close after a pick, and focus must go back to the field. The following
        // text checks and the next pick then act on that same field.
        QTRY_VERIFY(!fieldMenu->property("visible").toBool());
        QTRY_COMPARE(focused(), field);
    }

private slots:
    void initTestCase() {
        // Runs before anything else touches the application or its folders.
        setUpApplication();
        // A fake engine, a shell script that exits with 0, is put in the temporary home's support
        // folder. The ready state asserted at the end of this function is reached with it.
        placeEngine(home.supportDir(), "#!/bin/sh\nexit 0\n");
        // The splash needs none of the services: they start once it is on screen, so that the
        // media backend's first load (seconds in a new home) never holds back the window.
        QVERIFY(!Startup::instance()->hasBegun());
        QVERIFY(loaded.load());
        window = loaded.window;
        // Empty until the first frame is swapped, then holds whether startup had begun at that
        // moment. It is shared so the lambda can keep its own copy of the pointer.
        auto begunAtFirstFrame = std::make_shared<std::optional<bool>>();
        const QMetaObject::Connection watch = connect(
            window, &QQuickWindow::frameSwapped, this,
            [begunAtFirstFrame] {
                // Only the first frame is recorded; later frames leave the value as it is.
                if (!*begunAtFirstFrame)
                    *begunAtFirstFrame = Startup::instance()->hasBegun();
            },
            Qt::DirectConnection);
        // Straight after loading, before any event has been processed, nothing has started yet.
        QVERIFY(!Startup::instance()->hasBegun());
        QTRY_VERIFY(begunAtFirstFrame->has_value());
        disconnect(watch);
        // The first frame was drawn while startup had still not begun, so the splash reached the
        // screen first.
        QVERIFY(!**begunAtFirstFrame);
        QTRY_VERIFY(Startup::instance()->hasBegun());
        // The splash gives way to the home view, which reads the engine's state.
        QTRY_VERIFY_WITH_TIMEOUT(item("homeView"), 60000);
        // The splash item is still in the tree at this point, only hidden.
        QTRY_VERIFY(!item("splash")->isVisible());
        page = loaded.waitForPage();
        QVERIFY(page);
        // Engine checks keep the page busy for a while. Only once they settle is the ready state
        // read.
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 60000);
        QVERIFY(page->engineReady());
        // The status line, the header chip and the engine line all show the ready state of the
        // fake engine.
        QCOMPARE(item("statusText")->property("text").toString(),
                 QStringLiteral("Engine activated"));
        QCOMPARE(item("chipLabel")->property("text").toString(), QStringLiteral("Ready"));
        QCOMPARE(item("engineLine")->property("text").toString(),
                 QStringLiteral("Engine activated"));
    }

    // Every test starts from the same place, whatever ran before it: the Download page of a
    // 1280x800 window, an empty link box and an empty queue.
    void init() {
        window->resize(1280, 800);
        // Publishing an empty list through the engine's own signal clears the queue the view
        // shows.
        emit page->engine()->jobsPublished({});
        page->downloadForm()->setLinkText(QString());
        // Tests leave on other pages, so every test is brought back to Download here.
        page->setCurrentPage(HomePage::Page::Download);
        // The link box may be built again after the page switch, so its arrival is awaited.
        QTRY_VERIFY(item("linkBox"));
    }

    // A blinking cursor in the link box costs one redraw of the window per blink, as in any
    // text field: the style's cursor, blinking on a timer of its own beside the text edit's,
    // used to cost two.
    void focusedLinkBoxRedrawsOncePerBlink() {
        QQuickItem *box = item("linkBox");
        window->requestActivate();
        // The window is activated first: focus is forced on the box only after that.
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        int frames = 0;
        const QMetaObject::Connection counting =
            connect(window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        // Frames caused by the change of focus fall into this first half second and are then
        // discarded.
        QTest::qWait(500); // the focus ring and the border are drawn in this
        frames = 0;
        const int blinks = 4; // of 500 ms each, at the usual flash time of a second
        // The flash time is one whole on-and-off cycle, so one blink is half of it. With 1000 ms
        // this waits 4 × 1000 / 2 = 2000 ms and allows up to 5 frames: one for each blink plus one
        // more.
        QTest::qWait(blinks * QGuiApplication::styleHints()->cursorFlashTime() / 2);
        disconnect(counting);
        QVERIFY2(frames <= blinks + 1, qPrintable(QString::number(frames)));
        // The lower bound shows the cursor really blinks while the frames are counted.
        QVERIFY2(frames >= 1, "the cursor does not blink");
    }

    // Every frame composites each layer, and the style draws a raised button's and a switch
    // handle's shadow through one reaching 100 px past each of its sides: the pages draw none,
    // with their buttons enabled and jobs in the queue, a failed one among them.
    void pagesDrawNoLayers_data() {
        QTest::addColumn<HomePage::Page>("shown");
        // The object name waited for before the visible items are inspected. History has no row
        // here.
        QTest::addColumn<QByteArray>("pageName");
        QTest::newRow("download") << HomePage::Page::Download << QByteArray("downloadPage");
        QTest::newRow("settings") << HomePage::Page::Settings << QByteArray("settingsPage");
        QTest::newRow("about") << HomePage::Page::About << QByteArray("aboutPage");
    }
    void pagesDrawNoLayers() {
        QFETCH(HomePage::Page, shown);
        QFETCH(QByteArray, pageName);
        JobList jobs;
        for (int i = 0; i < 3; ++i)
            jobs << job(i, i == 0 ? JobState::Failed : JobState::Running);
        emit page->engine()->jobsPublished(jobs);
        page->setCurrentPage(shown);
        QTRY_VERIFY(item(pageName.constData()) && item(pageName.constData())->isVisible());
        // Forces a layout and a frame, so the delegates of the page and the queue exist before the
        // walk.
        window->grabWindow();
        QStringList layered;
        for (QQuickItem *shownItem : visibleItems()) {
            // Reads each visible item's "layer" group property. Items without one give a null
            // object and are skipped.
            auto *layer = shownItem->property("layer").value<QObject *>();
            // Each enabled layer is reported as the item's class and its parent's class, so a
            // failure message points to where it sits.
            if (layer && layer->property("enabled").toBool())
                layered << QString::fromLatin1(shownItem->metaObject()->className()) +
                               QLatin1Char('/') +
                               QString::fromLatin1(
                                   shownItem->parentItem()->metaObject()->className());
        }
        QVERIFY2(layered.isEmpty(), qPrintable(layered.join(QStringLiteral(", "))));
    }

    void headerBreaksBelowAWindowOf620() {
        // 620 wide is the last width with the wide header; one pixel narrower, the narrow one
        // takes over. At each width only one of the two shows.
        window->resize(620, 800);
        QTRY_VERIFY(item("headerWide")->isVisible());
        QVERIFY(!item("headerNarrow")->isVisible());
        window->resize(619, 800);
        QTRY_VERIFY(item("headerNarrow")->isVisible());
        QVERIFY(!item("headerWide")->isVisible());
    }

    // The sheet rests on the bottom edge, and its button is drawn inside the window.
    void verifySheetInPlace(QObject *sheet) {
        // The other checks run only once the sheet reports it is open.
        QTRY_VERIFY(sheet->property("opened").toBool());
        const qreal height = sheet->property("height").toReal();
        // The sheet keeps the height its content asks for and is not squeezed by the window.
        QCOMPARE(height, sheet->property("implicitHeight").toReal());
        // Its bottom edge meets the window's: at 600x900 with an implicit height of 300, y has to
        // settle at 600.
        QTRY_COMPARE(sheet->property("y").toReal() + height, qreal(window->height()));
        QQuickItem *button = nullptr;
        QList<QQuickItem *> pending{sheet->property("contentItem").value<QQuickItem *>()};
        // A breadth-first search through the sheet's content that stops at the first
        // "saveBridgeButton".
        while (!pending.isEmpty() && !button) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName() == u"saveBridgeButton")
                button = next;
            pending << next->childItems();
        }
        QVERIFY(button);
        QVERIFY(button->height() > 0);
        // The whole button rectangle, in scene coordinates, must lie inside the window's own
        // rectangle.
        QTRY_VERIFY(
            QRectF(0, 0, window->width(), window->height())
                .contains(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))));
    }

    void sheetsStayInPlaceWhenResizedAndReopened() {
        window->resize(600, 900);
        auto *sheet = item<QObject>("bridgeSheet");
        QVERIFY(sheet);
        // The sheet is opened twice, so a sheet closed after resizes also comes back in place.
        for (int opening = 0; opening < 2; ++opening) {
            // Opened and closed through the QML popup's own methods, not through a click.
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
        // Moving the cursor to the end would scroll the field if its text were taller than the
        // scroller. The check below then catches a first line scrolled away.
        box->setProperty("cursorPosition", box->property("length"));
        // At 600 px this text wraps onto between 4 and 7 lines.
        QTRY_VERIFY(box->property("lineCount").toInt() >= 4);
        QVERIFY(box->property("lineCount").toInt() <= 7);
        // The whole text fits: nothing scrolls the first line away.
        auto *scroller = item("linkScroller");
        QTRY_VERIFY(box->implicitHeight() <= scroller->height());
        // The box's top is still at the scroller's top, so none of it has scrolled off.
        QCOMPARE(box->mapToItem(scroller, QPointF(0, 0)).y(), 0.0);
        // Leaves the box empty again for the next test.
        page->downloadForm()->setLinkText(QString());
    }

    void iconsComeFromTheIconFont() {
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        const QFont iconFont(QStringLiteral("Material Icons"));
        // QFontInfo reports the family really resolved, which shows that the family is not just a
        // fallback carrying the same name.
        QVERIFY(QFontInfo(iconFont).family() == QStringLiteral("Material Icons"));
        const QFontMetrics metrics(iconFont);
        int icons = 0;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeLast();
            // Children are queued before the visibility check, so the walk goes through the whole
            // tree. Items that are not visible are then skipped one by one.
            pending << next->childItems();
            // An item counts as an icon when it has a "glyphs" property. Its "name" is used only
            // in failure messages.
            if (!next->isVisible() || !next->property("glyphs").isValid())
                continue;
            ++icons;
            const QString name = next->property("name").toString();
            const QString glyph = next->property("text").toString();
            QVERIFY2(!glyph.isEmpty(), qPrintable(name));
            QCOMPARE(next->property("font").value<QFont>().family(), iconFont.family());
            // toUcs4 joins surrogate pairs, so each code point above the BMP is checked as one
            // glyph.
            for (const uint code : glyph.toUcs4())
                QVERIFY2(metrics.inFontUcs4(code), qPrintable(name));
        }
        // At least four icons are shown on the Download page.
        QVERIFY(icons >= 4);
    }

    void buttonsFollowTheFlags() {
        QVERIFY(item("analyzeButton")->isEnabled());
        QVERIFY(item("downloadSelectedButton")->isEnabled());
        QVERIFY(item("updateEngineButton")->isEnabled());
        page->downloadForm()->setLinkText(QStringLiteral("https://a.example.com/x"));
        // Starts the analysis and keeps the handle to wait on. Both buttons must be disabled while
        // it runs.
        auto analysis =
            page->downloadForm()->analyseFirstLink(); // the fake engine answers nothing useful
        QVERIFY(!item("analyzeButton")->isEnabled());
        QVERIFY(!item("downloadSelectedButton")->isEnabled());
        // Once the analysis has finished, Analyze is enabled again.
        await(std::move(analysis));
        QVERIFY(item("analyzeButton")->isEnabled());
    }

    // Eight rows at most, each with the buttons of its state: "Pause" and "Cancel" while it runs
    // or waits, "Resume" and "Clear" when paused, "Retry" and "Clear" when failed; and "Pause all"
    // and "Resume all" in the header while some job can be.
    void queueRowsShowTheButtonsOfTheirState() {
        // With the empty queue from init, only the empty-queue hint shows and the header has
        // neither "all" button.
        QVERIFY(visibleNamed("noJobs").size() == 1);
        QVERIFY(visibleNamed("pauseAllButton").isEmpty());
        QVERIFY(visibleNamed("resumeAllButton").isEmpty());
        JobList jobs;
        for (int i = 0; i < 10; ++i)
            jobs << job(i, i % 3 == 0 ? JobState::Failed : JobState::Running);
        // Job 1 is being cancelled, job 2 is paused and job 4 waits. Jobs 5, 7 and 8 stay running.
        jobs[1].state = JobState::Cancelling;
        jobs[1].status = DownloadJob::cancellingStatus;
        jobs[2].state = JobState::Paused;
        jobs[2].status = DownloadJob::pausedStatus;
        jobs[4].state = JobState::Waiting;
        jobs[4].status = QStringLiteral("Waiting... (1 in line)");
        emit page->engine()->jobsPublished(jobs);
        QTRY_COMPARE(visibleNamed("retryButton").size(), 3); // jobs 0, 3 and 6 of the first eight
        QTRY_COMPARE(visibleNamed("clearButton").size(), 4); // and the paused job 2
        QTRY_COMPARE(visibleNamed("resumeButton").size(), 1);
        // Jobs 4 (waiting), 5 and 7: job 1 is already being cancelled, job 2 paused.
        QTRY_COMPARE(visibleNamed("cancelButton").size(), 3);
        // Pause shows on the same rows as Cancel: jobs 4, 5 and 7. The cancelling job 1 shows
        // neither.
        QTRY_COMPARE(visibleNamed("pauseButton").size(), 3);
        // Each "all" button appears once, in the header, because some job can be paused and one
        // can be resumed.
        QCOMPARE(visibleNamed("pauseAllButton").size(), 1);
        QCOMPARE(visibleNamed("resumeAllButton").size(), 1);
        // Ten jobs were published but only eight rows exist, so jobs 8 and 9 have none.
        QCOMPARE(page->queue()->model()->rowCount(), 8);
        QVERIFY(visibleNamed("noJobs").isEmpty());
        // Emptying the queue takes the header buttons away again.
        emit page->engine()->jobsPublished({});
        QTRY_VERIFY(visibleNamed("pauseAllButton").isEmpty());
    }

    void menuSwitchesPagesAndHighlights() {
        auto *drawer = item<QObject>("menuDrawer");
        QVERIFY(drawer);
        // The drawer is opened and its entries are triggered through invokeMethod. "clicked" emits
        // the entry's signal, without a mouse.
        QMetaObject::invokeMethod(drawer, "open");
        QQuickItem *history = item("menuHistory");
        QVERIFY(history);
        QMetaObject::invokeMethod(history, "clicked");
        // The page changes at once, with the signal, so no waiting is needed for this check.
        QCOMPARE(page->currentPage(), HomePage::Page::History);
        // Only the entry of the shown page is highlighted.
        QVERIFY(history->property("highlighted").toBool());
        QVERIFY(!item("menuDownload")->property("highlighted").toBool());
        QTRY_VERIFY(item("historyPanel"));
        // With no history the panel reads "0 item(s)".
        QCOMPARE(item("historyCount")->property("text").toString(), QStringLiteral("0 item(s)"));
        // Picking an entry closes the drawer.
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
        // Set as a plain integer through the property system, as QML would set it.
        page->setProperty("currentPage", 7);
        QCOMPARE(page->currentPage(), HomePage::Page::Download);
        QTRY_VERIFY(item("downloadPage"));
    }

    // The Settings page from the menu: the folder in force, a refused choice with its reason,
    // a chosen folder that the menu and the Download Folder sheet show too, and going back.
    void settingsPageShowsTheFolderAndItsChoices() {
        QMetaObject::invokeMethod(item<QObject>("menuDrawer"), "open");
        QMetaObject::invokeMethod(item("menuSettings"), "clicked");
        QCOMPARE(page->currentPage(), HomePage::Page::Settings);
        QTRY_VERIFY(item("settingsPage") && item("settingsPage")->isVisible());
        QVERIFY(item("menuSettings")->property("highlighted").toBool());
        SettingsScreen *settings = page->settingsScreen();
        // The folder in force before any choice. It must not be empty.
        const QString builtIn = settings->folderLabel();
        QVERIFY(!builtIn.isEmpty());
        QCOMPARE(item("settingsFolderLabel")->property("text").toString(),
                 builtIn + QStringLiteral("  (default)"));
        QVERIFY(!item("settingsResetFolder")->property("enabled").toBool());

        // Removed again when the test returns.
        QTemporaryDir chosen;
        // A path inside the temporary folder that does not exist. The call returns a non-empty
        // reason, and the page shows the same problem.
        QVERIFY(!settings->chooseFolder(chosen.filePath(QStringLiteral("missing"))).isEmpty());
        QTRY_VERIFY(item("settingsFolderProblem")->isVisible());
        QCOMPARE(item("settingsFolderProblem")->property("text").toString(),
                 QStringLiteral("The folder does not exist."));
        // An existing folder, given as a file URL, is accepted with an empty reply and clears the
        // problem line.
        QCOMPARE(settings->chooseFolder(QUrl::fromLocalFile(chosen.path())), QString());
        QTRY_VERIFY(!item("settingsFolderProblem")->isVisible());
        // The chosen path shows with no suffix, and the menu's subtitle and the page's settings
        // report the same path.
        QCOMPARE(item("settingsFolderLabel")->property("text").toString(), chosen.path());
        QCOMPARE(item("menuFolder")->property("subtitle").toString(), chosen.path());
        QCOMPARE(page->settings()->folderLabel(), chosen.path());
        QVERIFY(item("settingsResetFolder")->property("enabled").toBool());

        settings->setParallelDownloads(1);
        QCOMPARE(item("settingsParallel")->property("value").toInt(), 1);
        // The speed switch is off at this point, and setting a limit of 300 turns it on and shows
        // 300.
        QVERIFY(!item("settingsSpeedSwitch")->property("checked").toBool());
        settings->setSpeedLimitKiB(300);
        QVERIFY(item("settingsSpeedSwitch")->property("checked").toBool());
        QCOMPARE(item("settingsSpeedLimit")->property("value").toInt(), 300);

        // Reset goes through the button's clicked signal and brings back the built-in folder.
        QMetaObject::invokeMethod(item("settingsResetFolder"), "clicked");
        QCOMPARE(settings->folderLabel(), builtIn);
        // init does not reset settings, so the test sets these values itself before returning to
        // Download.
        settings->setParallelDownloads(4);
        settings->setSpeedLimitKiB(0);
        page->setCurrentPage(HomePage::Page::Download);
    }

    void tabMovesThroughThePage_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("to");
        // Keys and modifiers are stored as ints and turned back into enums in the test.
        const int tab = Qt::Key_Tab, backtab = Qt::Key_Backtab;
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier;
        // Focus order on the page: updateEngineButton, linkBox, pasteButton, analyzeButton,
        // downloadSelectedButton.
        QTest::newRow("out of the box") << "linkBox" << tab << none << "pasteButton";
        QTest::newRow("back out of the box")
            << "linkBox" << backtab << shift << "updateEngineButton";
        // Shift with a plain Tab moves backwards too, the same as Backtab.
        QTest::newRow("back with shift and tab")
            << "linkBox" << tab << shift << "updateEngineButton";
        QTest::newRow("back into the box") << "pasteButton" << backtab << shift << "linkBox";
        QTest::newRow("on to Analyze") << "pasteButton" << tab << none << "analyzeButton";
        QTest::newRow("back from Analyze") << "analyzeButton" << backtab << shift << "pasteButton";
        QTest::newRow("into the box from above")
            << "updateEngineButton" << tab << none << "linkBox";
        QTest::newRow("along the buttons")
            << "analyzeButton" << tab << none << "downloadSelectedButton";
    }

    // Keyboard focus moves in reading order and leaves the link box without typing a tab; the
    // button it lands on shows the focus ring.
    void tabMovesThroughThePage() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, to);
        // Every row is run at the same window size.
        window->resize(1100, 800);
        // Key clicks reach the focused item only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QString links = QStringLiteral("https://a.example.com/1");
        // The box holds text, so the unchanged text checked after the key shows that Tab moved
        // focus and typed nothing.
        page->downloadForm()->setLinkText(links);
        QQuickItem *start = item(from.toLatin1().constData());
        QQuickItem *target = item(to.toLatin1().constData());
        QVERIFY(start);
        QVERIFY(target);
        // Focus is given with the tab reason, as if the user had tabbed to the item.
        start->forceActiveFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focused(), start);

        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(focused(), target);
        QCOMPARE(page->downloadForm()->linkText(), links);
        QQuickItem *ring = item("focusRing");
        // The link box draws no focus ring at all; the search for one must come back null.
        if (to == u"linkBox") {
            QVERIFY(!ring);
        } else {
            QVERIFY(ring);
            QCOMPARE(ring->parentItem(), target);
            QVERIFY(ring->isVisible());
            // The ring sits on the target and may be at most 12 px narrower: a 100 px button needs
            // a ring of at least 88.
            QVERIFY(ring->width() >= target->width() - 12);
        }
        page->downloadForm()->setLinkText(QString());
    }

    void ctrlEnterAnalysesWithoutANewline_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("analyses");
        QTest::newRow("ctrl+return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true;
        QTest::newRow("ctrl+keypad enter")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << true;
        QTest::newRow("return alone") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    }

    void ctrlEnterAnalysesWithoutANewline() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, analyses);
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QString links = QStringLiteral("https://a.example.com/1");
        DownloadForm *form = page->downloadForm();
        form->setLinkText(links);
        QQuickItem *box = item("linkBox");
        box->forceActiveFocus();
        // With the cursor at the end, a newline typed by the key lands last, as the last check
        // expects.
        box->setProperty("cursorPosition", links.size());
        QTRY_COMPARE(focused(), box);
        // Counts the form's analysing changes caused by the key.
        QSignalSpy analysing(form, &DownloadForm::analysingChanged);

        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (analyses) {
            // Both the form and the box keep the text exactly, with no newline added.
            QCOMPARE(form->linkText(), links);
            QCOMPARE(box->property("text").toString(), links);
            // The analysis started during the key click itself.
            QVERIFY(!analysing.isEmpty());
            // Waits for the analysis to end, so the next row does not start in the middle of one.
            QTRY_VERIFY(!form->analysing());
        } else {
            // A plain Return is ordinary typing: it adds a newline and starts nothing.
            QCOMPARE(form->linkText(), links + u'\n');
            QVERIFY(analysing.isEmpty());
        }
        form->setLinkText(QString());
    }

    void pasteButtonAddsTheClipboard_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        const QString text =
            QStringLiteral("see https://a.example.com/1 and https://b.example.com/2");
        QTest::newRow("empty box") << QString() << text << text;
        // Text on the clipboard goes on a new line after the links already in the box, taken as it
        // is, words included.
        QTest::newRow("after the links")
            << "https://c.example.com/0" << text << "https://c.example.com/0\n" + text;
        // A box holding only blanks and newlines is replaced by the clipboard text.
        QTest::newRow("blank box") << " \n" << text << text;
        // An empty clipboard leaves the box as it was.
        QTest::newRow("empty clipboard")
            << "https://c.example.com/0" << QString() << "https://c.example.com/0";
        // A long clipboard is reduced to its links, one per line, after the box's own link.
        QTest::newRow("long chat log: its links")
            << "https://c.example.com/0" << longChat()
            << "https://c.example.com/0\nhttps://a.example.com/1\nhttps://b.example.com/2";
    }

    void pasteButtonAddsTheClipboard() {
        QFETCH(QString, box);
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        page->downloadForm()->setLinkText(box);
        setClipboardText(clipboard);
        // The real button is clicked, at its centre.
        click(item("pasteButton"));
        // The form holds the result as soon as the click returns, and the text shown in the box
        // follows it.
        QCOMPARE(page->downloadForm()->linkText(), after);
        QTRY_COMPARE(item("linkBox")->property("text").toString(), after);
        page->downloadForm()->setLinkText(QString());
    }

    // The box's own paste (Ctrl+V) takes short text as it is, at the cursor, and a long text as
    // its links.
    void ctrlVInTheBox_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        QTest::newRow("short text") << QStringLiteral("see https://a.example.com/1")
                                    << QStringLiteral("see https://a.example.com/1");
        QTest::newRow("long chat log")
            << longChat() << QStringLiteral("https://a.example.com/1\nhttps://b.example.com/2");
    }
    void ctrlVInTheBox() {
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        // The box starts empty, so "at the cursor" means at position 0.
        page->downloadForm()->setLinkText(QString());
        setClipboardText(clipboard);
        QQuickItem *box = item("linkBox");
        box->forceActiveFocus();
        QTRY_VERIFY(box->hasActiveFocus());
        // QKeySequence::Paste is the platform's paste shortcut.
        QTest::keySequence(window, QKeySequence::Paste);
        QTRY_COMPARE(page->downloadForm()->linkText(), after);
        page->downloadForm()->setLinkText(QString());
    }

    void clipboardSuggestionOnActivation_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<QString>("filled");
        // The same link twice counts once: the offer names 2 links and the box receives each once,
        // in the order first seen.
        QTest::newRow("two links")
            << QString()
            << "watch https://a.example.com/1 then https://b.example.com/2 twice: "
               "https://a.example.com/1"
            << "Paste 2 links from the clipboard"
            << "https://a.example.com/1\nhttps://b.example.com/2";
        QTest::newRow("one link") << QString() << "https://c.example.com/3"
                                  << "Paste 1 link from the clipboard"
                                  << "https://c.example.com/3";
        // Text with no links makes no offer.
        QTest::newRow("no links") << QString() << "just some words" << QString() << QString();
        QTest::newRow("empty clipboard") << QString() << QString() << QString() << QString();
        // A box already in use gets no offer even with a link on the clipboard.
        QTest::newRow("box in use") << "https://e.example.com/5"
                                    << "https://f.example.com/6" << QString() << QString();
    }

    // The suggestion appears only with links on the clipboard and an empty box, fills the box
    // only on a click, and is not offered again for the same clipboard.
    void clipboardSuggestionOnActivation() {
        QFETCH(QString, box);
        QFETCH(QString, clipboard);
        QFETCH(QString, suggestion);
        QFETCH(QString, filled);
        DownloadForm *form = page->downloadForm();
        form->setLinkText(box);
        setClipboardText(clipboard);
        // The clipboard is looked at when the app becomes active again.
        leaveAndReturn();
        QQuickItem *row = item("clipboardSuggestion");
        QVERIFY(row);
        // Rows with no offer check that the row stays hidden and the box untouched, then clean up
        // and return early.
        if (suggestion.isEmpty()) {
            QVERIFY(!row->isVisible());
            QCOMPARE(form->linkText(), box);
            form->setLinkText(QString());
            return;
        }
        QTRY_VERIFY(row->isVisible());
        QQuickItem *button = item("clipboardSuggestionButton");
        QCOMPARE(button->property("text").toString(), suggestion);
        QCOMPARE(form->linkText(), QString()); // never without the click
        click(button);
        // The click fills the box at once with the links, one per line.
        QCOMPARE(form->linkText(), filled);
        QTRY_VERIFY(!row->isVisible());

        form->setLinkText(QString());
        leaveAndReturn();
        // Checked straight after the focus round trip, once the window is active again.
        QVERIFY(!row->isVisible());
    }

    // Turned off on the Settings page, the suggestion is not offered, and the one shown goes.
    void clipboardSuggestionTurnedOff() {
        DownloadForm *form = page->downloadForm();
        form->setLinkText(QString());
        setClipboardText(QStringLiteral("https://k.example.com/9"));
        leaveAndReturn();
        QQuickItem *row = item("clipboardSuggestion");
        QTRY_VERIFY(row->isVisible());
        // Turning the setting off also hides the row already shown.
        page->settingsScreen()->setClipboardSuggestion(false);
        QTRY_VERIFY(!row->isVisible());
        // A new clipboard while the setting is off brings nothing.
        setClipboardText(QStringLiteral("https://k.example.com/10"));
        leaveAndReturn();
        QVERIFY(!row->isVisible());
        page->settingsScreen()->setClipboardSuggestion(true);
        // A clipboard text not offered before, so the returning row is due to the setting being
        // on.
        setClipboardText(QStringLiteral("https://k.example.com/11"));
        leaveAndReturn();
        QTRY_VERIFY(row->isVisible());
        // Dismisses the offer so the next test starts with no row.
        page->linkIntake()->dismissSuggestion();
    }

    void dismissedSuggestionStaysAway() {
        DownloadForm *form = page->downloadForm();
        form->setLinkText(QString());
        setClipboardText(QStringLiteral("https://g.example.com/7"));
        leaveAndReturn();
        QQuickItem *row = item("clipboardSuggestion");
        QTRY_VERIFY(row->isVisible());
        // Dismissing hides the row and leaves the box empty.
        click(item("dismissSuggestionButton"));
        QTRY_VERIFY(!row->isVisible());
        QCOMPARE(form->linkText(), QString());
        // The same clipboard is not offered again after the dismissal.
        leaveAndReturn();
        QVERIFY(!row->isVisible());
        // A new clipboard is offered again.
        setClipboardText(QStringLiteral("https://h.example.com/8"));
        leaveAndReturn();
        QTRY_VERIFY(row->isVisible());
        // Typing in the box takes the offer away.
        form->setLinkText(QStringLiteral("typed"));
        QTRY_VERIFY(!row->isVisible());
        form->setLinkText(QString());
    }

    void dropFillsTheBox_data() {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filled");
        const QUrl a(QStringLiteral("https://a.example.com/1")),
            b(QStringLiteral("https://b.example.com/2"));
        // Dropped URLs fill the box one per line.
        QTest::newRow("uri list") << QList<QUrl>{a, b} << QString()
                                  << "https://a.example.com/1\nhttps://b.example.com/2";
        QTest::newRow("plain text") << QList<QUrl>() << "look https://c.example.com/3"
                                    << "look https://c.example.com/3";
        // When a drop carries both URLs and text, the URLs win and the text is ignored.
        QTest::newRow("links before text") << QList<QUrl>{a} << "A page title"
                                           << "https://a.example.com/1";
        // A local file URL fills nothing.
        QTest::newRow("files") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4"))}
                               << QString() << QString();
    }

    // A drop anywhere on the window, here while the History page shows, fills the link box and
    // brings back the Download page.
    void dropFillsTheBox() {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QString, filled);
        page->downloadForm()->setLinkText(QString());
        page->setCurrentPage(HomePage::Page::History);
        QTRY_VERIFY(item("historyPanel"));
        QMimeData data;
        // Only the parts the row supplies are put in the drag data.
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPoint at(window->width() / 2, window->height() / 2);
        // Enter and move are sent at the window's centre before the drop, as a real drag would
        // send them.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        // The window takes the drag even while the History page shows.
        QVERIFY(move.isAccepted());
        // The drop hint shows while the drag is over the window and goes after the drop.
        QTRY_VERIFY(item("dropHint")->isVisible());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        QTRY_VERIFY(!item("dropHint")->isVisible());

        QCOMPARE(page->downloadForm()->linkText(), filled);
        if (filled.isEmpty()) {
            // A drop that fills nothing leaves the History page in place.
            QCOMPARE(page->currentPage(), HomePage::Page::History);
        } else {
            QCOMPARE(page->currentPage(), HomePage::Page::Download);
            QTRY_VERIFY(item("linkBox"));
            QTRY_COMPARE(item("linkBox")->property("text").toString(), filled);
        }
        // Returns to Download with an empty box for the next row.
        page->setCurrentPage(HomePage::Page::Download);
        page->downloadForm()->setLinkText(QString());
        QTRY_VERIFY(item("linkBox"));
    }

    void editMenuEdits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("link box") << "linkBox" << QString();
        // The bridge field lives in the bridge sheet, which is opened before the field is used.
        QTest::newRow("bridge field") << "bridgeField"
                                      << "bridgeSheet";
    }

    // Select All, Copy, Cut, Undo and Paste from the right-click menu, on the real field.
    void editMenuEdits() {
        QFETCH(QString, field);
        QFETCH(QString, sheet);
        window->resize(1100, 800);
        // Null for the link box, which needs no sheet.
        QObject *popup = sheet.isEmpty() ? nullptr : item<QObject>(sheet.toLatin1().constData());
        if (popup) {
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY(popup->property("opened").toBool());
        }
        QQuickItem *edit = item(field.toLatin1().constData());
        QVERIFY(edit);
        const QString original = QStringLiteral("https://a.example.com/1");
        edit->forceActiveFocus();
        // The field is emptied and filled through its own methods, so the same steps work on both
        // fields.
        QMetaObject::invokeMethod(edit, "selectAll");
        QMetaObject::invokeMethod(edit, "remove", Q_ARG(int, 0),
                                  Q_ARG(int, edit->property("length").toInt()));
        QMetaObject::invokeMethod(edit, "insert", Q_ARG(int, 0), Q_ARG(QString, original));
        QCOMPARE(edit->property("text").toString(), original);
        // An empty clipboard, so the later clipboard check can only pass because of Copy.
        setClipboardText(QString());

        // Each pick builds on the last: the selection is copied, Cut empties the field, Undo
        // brings the text back, Redo empties it again, and Paste fills the empty field from the
        // new clipboard.
        pickFromEditMenu(edit, "editSelectAll");
        QCOMPARE(edit->property("selectedText").toString(), original);
        pickFromEditMenu(edit, "editCopy");
        QCOMPARE(QGuiApplication::clipboard()->text(), original);
        pickFromEditMenu(edit, "editCut");
        QCOMPARE(edit->property("text").toString(), QString());
        pickFromEditMenu(edit, "editUndo");
        QCOMPARE(edit->property("text").toString(), original);
        pickFromEditMenu(edit, "editRedo");
        QCOMPARE(edit->property("text").toString(), QString());
        setClipboardText(QStringLiteral("https://b.example.com/2"));
        pickFromEditMenu(edit, "editPaste");
        QCOMPARE(edit->property("text").toString(), QStringLiteral("https://b.example.com/2"));

        if (popup) {
            // Escape still closes the sheet.
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!popup->property("visible").toBool());
        }
        // Only the link box is emptied; the bridge field keeps the pasted text.
        page->downloadForm()->setLinkText(QString());
    }
};

// Creates the application object and runs the private slots: initTestCase once first, then each
// test function with init before it, and each data function's rows one by one.
QTEST_MAIN(TestQml)
#include "tst_qml.moc"
