// Every control a user can press, type into or move has a name a screen reader can read, on
// every page and in every sheet of the real window, icon-only buttons included.
#include "app/Application.h"
#include "download_manager/DownloadEngine.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"

#include <QAccessible>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Links the app's static QML module into the test, so the real window's types can load.
Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

// Matches by Qt Quick class name through inherits(), so every subclass counts, for example each
// kind of button under QQuickAbstractButton.
bool isControl(const QObject *item) {
    for (const char *type : {"QQuickAbstractButton", "QQuickTextInput", "QQuickTextEdit",
                             "QQuickSlider", "QQuickComboBox", "QQuickSpinBox"}) {
        if (item->inherits(type))
            return true;
    }
    return false;
}

// The controls in sight under root without an accessible name, by their object name or type;
// `checked` counts the controls looked at.
QStringList unnamedControls(QQuickItem *root, int &checked) {
    QStringList unnamed;
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *next = pending.takeFirst();
        // A hidden or fully transparent item is skipped along with its whole subtree, because its
        // children are only queued after this check.
        if (!next->isVisible() || next->opacity() == 0)
            continue;
        // Children are queued before the control check, so the walk also goes below containers and
        // disabled items.
        pending << next->childItems();
        // Disabled controls are neither counted nor checked.
        if (!isControl(next) || !next->isEnabled())
            continue;
        ++checked;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(next);
        // A name that is only whitespace counts as missing.
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << (next->objectName().isEmpty()
                            ? QString::fromLatin1(next->metaObject()->className())
                            : next->objectName());
    }
    return unnamed;
}

} // namespace

// One window and page are shared by every data row, so each row must leave it as it found it.
class TestAccessibility : public QObject {
    Q_OBJECT
    // Made once the application has its name, which names the support folder.
    std::unique_ptr<InstalledHome> home;
    LoadedApp loaded;
    QQuickWindow *window = nullptr;
    HomePage *page = nullptr;

    // Finds a sheet or dialog by its object name anywhere under the window's content.
    QObject *popup(const char *name) { return findNamed<QObject>(window->contentItem(), name); }

private slots:
    void initTestCase() {
        setUpApplication();
        home = std::make_unique<InstalledHome>();
        // One history entry, so the History page and the delete dialog have a row to show.
        HistoryList history{HistoryEntry{QStringLiteral("h1"), QStringLiteral("A clip"), QString(),
                                         home->supportDir() + "/downloads/a.mp4", 5,
                                         Instant::now()}};
        writeFile(home->supportDir() + QStringLiteral("/history.json"), encodeHistory(history));
        page = loaded.start();
        // A failed start stops initTestCase here, and with it every row.
        QVERIFY(page);
        window = loaded.window;
        // Rows of every kind in sight: a media card with its qualities, a failed and a running
        // job.
        MediaInfo info;
        info.url = QStringLiteral("https://media.example.com/1");
        info.title = QStringLiteral("Clip");
        info.options = {bestVideoAudioOption(), audioOnlyOption()};
        page->downloadForm()->showMedia(info);
        // Emitting the engine's signal fills the queue without running a download: one job in its
        // default state and one failed, so both sets of row buttons are drawn.
        emit page->engine()->jobsPublished(
            {DownloadJob{.id = QStringLiteral("1"),
                         .url = QStringLiteral("u"),
                         .status = QStringLiteral("Starting engine...")},
             DownloadJob{.id = QStringLiteral("2"),
                         .state = JobState::Failed,
                         .url = QStringLiteral("u"),
                         .status = QStringLiteral("Failed"),
                         .error = QStringLiteral("ERROR: HTTP Error 404: Not Found")}});
    }

    // Each row pairs a page with an optional sheet opened on top of it.
    void everyControlHasAName_data() {
        QTest::addColumn<HomePage::Page>("shown");
        QTest::addColumn<QString>("sheet"); // empty: the page alone
        QTest::addRow("Download page") << HomePage::Page::Download << QString();
        QTest::addRow("History page") << HomePage::Page::History << QString();
        QTest::addRow("About page") << HomePage::Page::About << QString();
        QTest::addRow("Settings page") << HomePage::Page::Settings << QString();
        QTest::addRow("menu") << HomePage::Page::Download << "menuDrawer";
        QTest::addRow("bridge sheet") << HomePage::Page::Download << "bridgeSheet";
        QTest::addRow("folder sheet") << HomePage::Page::Download << "folderSheet";
        QTest::addRow("delete dialog") << HomePage::Page::History << "deleteDialog";
    }
    void everyControlHasAName() {
        QFETCH(HomePage::Page, shown);
        QFETCH(QString, sheet);
        page->setCurrentPage(shown);
        QObject *opened = sheet.isEmpty() ? nullptr : popup(sheet.toLatin1().constData());
        if (!sheet.isEmpty()) {
            QVERIFY(opened);
            // QTRY_VERIFY polls until the popup reports opened, so its contents are in sight
            // before the walk.
            QMetaObject::invokeMethod(opened, "open");
            QTRY_VERIFY(opened->property("opened").toBool());
        }
        int checked = 0;
        // The walk covers the whole content item, so the page under an open sheet is checked too.
        const QStringList unnamed = unnamedControls(window->contentItem(), checked);
        // The sheet is closed before the assertions, because a failing QVERIFY2 returns at once
        // and would leave it open over the next row.
        if (opened) {
            QMetaObject::invokeMethod(opened, "close");
            QTRY_VERIFY(!opened->property("visible").toBool());
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
        // Requiring at least three checked controls makes a row fail when its walk found almost
        // nothing, instead of passing empty.
        QVERIFY(checked >= 3);
    }
};

// Makes the application object and runs initTestCase first, then everyControlHasAName once per
// data row.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
