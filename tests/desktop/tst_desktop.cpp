// Requests to the desktop, on a session bus of the test's own (dbus-run-session) where the test
// plays the file manager and the notifications service: "Show in folder" (and the folder opened
// with the opener when no file manager answers), "Open folder", the words the status line uses
// when the desktop cannot open something, and notifications of jobs that end while the app is in
// the background.
#include "app/Application.h"
#include "app/HomePage.h"

#include "EngineFixtures.h"
#include "FakeEngine.h"
#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"
#include "desktop/DesktopNotifier.h"
#include "desktop/FileRevealer.h"
#include "download_manager/DownloadEngine.h"
#include "history/HistoryScreen.h"

#include <QDBusConnection>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

// Imports the statically linked QML plugin, so that the page loaded in thePageUsesTheDesktop can
// resolve its types.
Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

// These are the well-known bus names of the two desktop services; claiming or releasing them makes
// a service look present or absent to the app.
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// Plays the desktop's file manager and records what it is asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Holds one entry per ShowItems call, with the URIs of that call; tests compare the whole
    // list, so a second call or an extra URI fails them.
    QList<QStringList> shown;
    // Holds the startup id of each call, in the same order as shown; the app is expected to send
    // an empty one.
    QStringList startupIds;

public slots:
    // ExportAllSlots in initTestCase exposes this slot over D-Bus, and the bus method is matched
    // by its name and argument types.
    void ShowItems(const QStringList &uris, const QString &startupId) {
        shown << uris;
        startupIds << startupId;
    }
};

// One recorded Notify call, keeping only the fields the tests check.
struct Notice {
    QString application;
    QString icon;
    QString summary;
    QString body;
    QVariantMap hints;
};

// Plays the desktop's notifications service and records every notification.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Notice> notices;

public slots:
    // The arguments follow the order of the Notify method in the freedesktop notifications
    // interface, which is how the bus call maps onto this slot.
    uint Notify(const QString &application, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        notices << Notice{application, icon, summary, body, hints};
        // Returns the running count as the notification id, so each call gets a distinct nonzero
        // id.
        return static_cast<uint>(notices.size());
    }
};

QString uriOf(const QString &path) {
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

// URL and title derive from the id, so for id "j" the title is "Title of j", which starts every
// expected notification body; an empty error leaves error unset rather than empty.
DownloadJob job(const QString &id, JobState state, const QString &error = {}) {
    return DownloadJob{.id = id,
                       .state = state,
                       .url = QStringLiteral("https://a.com/") + id,
                       .title = QStringLiteral("Title of ") + id,
                       .progress = 0.5,
                       .status = QStringLiteral("status"),
                       .error = error.isEmpty() ? std::nullopt : std::optional<QString>(error)};
}

} // namespace

// Needs a session bus that already exists. A second, named connection made in initTestCase owns
// the service names, so the app's own bus calls reach the objects below as they would a desktop's.
class TestDesktop : public QObject {
    Q_OBJECT
    QDBusConnection services{QString()};
    FakeFileManager fileManager;
    FakeNotifications notifications;
    QTemporaryDir dir;
    // The file the opener script appends its argument to, one per line; init deletes it so each
    // test reads only its own calls.
    QString openedLog;
    // These keep the PATH and HOME set in initTestCase in force until the test object is
    // destroyed.
    std::unique_ptr<ScopedEnv> path;
    std::unique_ptr<ScopedEnv> home;

    // The space in the name checks that the path is percent-encoded in URIs and passed whole to
    // the opener.
    QString clip() const { return dir.path() + QStringLiteral("/media/a clip.mp4"); }
    QString tools() const { return dir.path() + QStringLiteral("/tools"); }
    // The system opener, played by a script that notes what it was asked to open and ends with
    // the given code.
    void placeOpener(int exitCode) {
        // Rewrites the script in place, so each call replaces the previous exit code; the log path
        // sits inside single quotes in the script.
        writeScript(tools() + QStringLiteral("/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                                               openedLog.toUtf8() + "'\nexit " +
                                                               QByteArray::number(exitCode) + "\n");
    }
    // A failed claim or release fails the calling test at once.
    void setService(const QString &name, bool present) {
        if (present)
            QVERIFY(services.registerService(name));
        else
            QVERIFY(services.unregisterService(name));
    }
    // Ends with a notification that surely goes out, so that any notification sent before it
    // has arrived by then; returns those.
    QList<Notice> noticesUpTo(DesktopNotifier &notifier) {
        // Makes the app inactive, since a job's end is told only in the background.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        // The job "last" is seen running and then completed, which yields exactly one
        // notification, with the body "Title of last".
        notifier.applyJobs({job(QStringLiteral("last"), JobState::Running)});
        notifier.applyJobs({job(QStringLiteral("last"), JobState::Completed)});
        const auto last = [this] {
            return !notifications.notices.isEmpty() &&
                   notifications.notices.last().body == u"Title of last";
        };
        // Waits up to 20 seconds and returns an empty list if that notification never arrives.
        if (!QTest::qWaitFor(last, 20000))
            return {};
        // Drops the closing notification itself, so callers count only their own.
        QList<Notice> before = notifications.notices;
        before.removeLast();
        return before;
    }

private slots:
    // Fails at once if no session bus was provided to the test.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "no session bus");
        setUpApplication();
        services =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("desktop"));
        QVERIFY(services.isConnected());
        // The objects are exported before their names are claimed, so any call to a claimed name
        // finds an object behind it.
        QVERIFY(services.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                        &fileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(services.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                        &notifications, QDBusConnection::ExportAllSlots));
        setService(kFileManager, true);
        setService(kNotifications, true);

        QVERIFY(QDir().mkpath(tools()));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/media")));
        writeFile(clip(), "media");
        openedLog = dir.path() + QStringLiteral("/opened");
        // Puts the tools folder first on PATH, so the xdg-open script there is found before any
        // installed one.
        path = std::make_unique<ScopedEnv>("PATH", tools().toUtf8() + ':' + qgetenv("PATH"));
        // HOME is the temporary folder, which is why folders under it show as "~/..." in status
        // text.
        home = std::make_unique<ScopedEnv>("HOME", dir.path().toUtf8());
    }

    // Each test starts with no log, an opener that succeeds, and nothing recorded by either
    // service.
    void init() {
        QFile::remove(openedLog);
        placeOpener(0);
        fileManager.shown.clear();
        fileManager.startupIds.clear();
        notifications.notices.clear();
    }

    // With the file manager present, showing a file makes one ShowItems call holding only that
    // file's URI, with an empty startup id, and the opener never runs.
    void showInFolderAsksTheFileManager() {
        QCOMPARE(await(FileRevealer::showFile(clip())), QString());
        QCOMPARE(fileManager.shown, (QList<QStringList>{{uriOf(clip())}}));
        QVERIFY(fileManager.shown.first().first().endsWith(u"/media/a%20clip.mp4"));
        QCOMPARE(fileManager.startupIds, QStringList{QString()});
        QVERIFY(!QFile::exists(openedLog));
    }

    void withoutAFileManagerTheFolderOpens() {
        // The name is claimed again before the checks, so a failing comparison does not leave the
        // service absent for later tests.
        setService(kFileManager, false);
        const QString problem = await(FileRevealer::showFile(clip()));
        setService(kFileManager, true);
        QCOMPARE(problem, QString());
        // The opener receives the containing folder, not the file, as a plain path; the script's
        // printf adds the newline.
        QCOMPARE(readFile(openedLog), dir.path().toUtf8() + "/media\n");
    }

    // What the status line says when the desktop cannot open something (the home folder is the
    // test's folder, so folders show as "~/...").
    void failuresAreToldInPlainWords_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("opener"); // exit code; -1: no opener installed
        QTest::addColumn<QString>("text");
        const QString gone = QStringLiteral("media/gone.mp4");
        const QString clip = QStringLiteral("media/a clip.mp4");
        // Rows differ in what goes wrong: a target that is missing, no opener on PATH, or an
        // opener ending with a non-zero code. Code 2 is told as the file being gone, and other
        // codes as no program for it.
        QTest::addRow("open: file gone")
            << "open" << gone << 0 << "Could not open gone.mp4: the file is no longer there.";
        QTest::addRow("open: no opener")
            << "open" << clip << -1
            << "Could not open a clip.mp4: the desktop's opener (xdg-open) is not installed.";
        QTest::addRow("open: opener fails")
            << "open" << clip << 4
            << "Could not open a clip.mp4: the desktop has no program for it (xdg-open ended "
               "with code 4).";
        QTest::addRow("open: opener finds no file")
            << "open" << clip << 2 << "Could not open a clip.mp4: it is no longer there.";
        // Folder texts show the path with HOME written as "~", e.g. dir + "/gone" becomes
        // "~/gone".
        QTest::addRow("folder: gone") << "folder"
                                      << "gone" << 0
                                      << "Could not open the folder ~/gone: the folder is no "
                                         "longer there.";
        QTest::addRow("folder: opener fails")
            << "folder"
            << "media" << 3
            << "Could not open the folder ~/media: the desktop has no program for it (xdg-open "
               "ended with code 3).";
        QTest::addRow("show: file gone")
            << "show" << gone << 0
            << "Could not show gone.mp4 in its folder: the file is no longer there.";
        // With neither a file manager nor an opener, showing a file reports the opener as missing.
        QTest::addRow("show: no file manager, no opener")
            << "show" << clip << -1
            << "Could not show a clip.mp4 in its folder: the desktop's opener (xdg-open) is not "
               "installed.";
    }
    void failuresAreToldInPlainWords() {
        QFETCH(QString, request);
        QFETCH(QString, file);
        QFETCH(int, opener);
        QFETCH(QString, text);
        // The opener is deleted or rewritten here; init writes a succeeding one again for the next
        // row.
        if (opener < 0)
            QFile::remove(tools() + QStringLiteral("/xdg-open"));
        else
            placeOpener(opener);
        // Without a file manager, so that showing falls back on the opener.
        setService(kFileManager, false);
        // Only the opener stand-in is on the path: a missing one is not found elsewhere.
        ScopedEnv toolsOnly("PATH", tools().toUtf8());
        // file is relative to the temporary folder, e.g. "media/gone.mp4" becomes dir +
        // "/media/gone.mp4".
        const QString target = dir.path() + u'/' + file;
        QString problem;
        if (request == u"open")
            problem = await(FileRevealer::openFile(target));
        else if (request == u"folder")
            problem = await(FileRevealer::openFolder(target));
        else
            problem = await(FileRevealer::showFile(target));
        // Claims the file manager name back before the check, so a failing row does not leave it
        // released.
        setService(kFileManager, true);
        QCOMPARE(problem, text);
    }

    void jobEndsAreToldOnlyInTheBackground_data() {
        QTest::addColumn<Qt::ApplicationState>("appState");
        QTest::addColumn<bool>("seenRunning");
        QTest::addColumn<JobState>("end");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("summary"); // empty: no notification
        QTest::addColumn<QString>("body");
        // Rows vary the app state, whether the job was seen running first, how it ends and its
        // error text.
        const auto inactive = Qt::ApplicationInactive;
        QTest::addRow("completed in the background")
            << inactive << true << JobState::Completed << QString() << "Download complete"
            << "Title of j";
        QTest::addRow("failed in the background")
            << inactive << true << JobState::Failed << "ERROR: Unable to extract the video data"
            << "Download failed"
            << "Title of j\nERROR: Unable to extract the video data";
        // An HTTP 403 error is not shown as it stands; the body carries a longer sign-in message
        // in its place.
        QTest::addRow("failed with a site's answer")
            << inactive << true << JobState::Failed << "ERROR: HTTP Error 403: Forbidden"
            << "Download failed"
            << "Title of j\nThe site blocked access. Sign in with Chrome, Edge, Firefox, Brave, "
               "or Safari, open/play the video once, then try again. The desktop engine will "
               "reuse that browser session automatically.";
        // Hidden counts as background, like inactive; only the active state holds the notification
        // back.
        QTest::addRow("window hidden") << Qt::ApplicationHidden << true << JobState::Completed
                                       << QString() << "Download complete"
                                       << "Title of j";
        QTest::addRow("window active") << Qt::ApplicationActive << true << JobState::Completed
                                       << QString() << QString() << QString();
        // A cancelled job gives no notification, even in the background.
        QTest::addRow("cancelled by the user")
            << inactive << true << JobState::Cancelled << "Cancelled" << QString() << QString();
        // A job first seen already completed gives none: only a change from running to an end is
        // told.
        QTest::addRow("already ended when first seen")
            << inactive << false << JobState::Completed << QString() << QString() << QString();
        QTest::addRow("still running")
            << inactive << true << JobState::Running << QString() << QString() << QString();
    }
    void jobEndsAreToldOnlyInTheBackground() {
        QFETCH(Qt::ApplicationState, appState);
        QFETCH(bool, seenRunning);
        QFETCH(JobState, end);
        QFETCH(QString, error);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        // A new notifier for each row, so jobs seen in one row do not carry into the next.
        DesktopNotifier notifier;
        emit qGuiApp->applicationStateChanged(appState);
        // A second job that stays running checks that only the job whose state changes is told
        // about.
        const QString other = QStringLiteral("other");
        if (seenRunning)
            notifier.applyJobs(
                {job(QStringLiteral("j"), JobState::Running), job(other, JobState::Running)});
        // j ends here; when seenRunning is false, this is the first time the notifier sees j.
        notifier.applyJobs({job(QStringLiteral("j"), end, error), job(other, JobState::Running)});
        // noticesUpTo switches to inactive only after j's call has run, so the row's own app state
        // is the one in force for j.
        const QList<Notice> notices = noticesUpTo(notifier);
        QCOMPARE(notices.size(), summary.isEmpty() ? 0 : 1);
        if (summary.isEmpty())
            return;
        QCOMPARE(notices.first().summary, summary);
        QCOMPARE(notices.first().body, body);
        // Every notification names the app and its icon, and carries the desktop-entry hint that
        // ties it to the app's desktop entry.
        QCOMPARE(notices.first().application, QStringLiteral("Vidlark"));
        QCOMPARE(notices.first().icon, QStringLiteral("app.vidlark.Vidlark"));
        QCOMPARE(notices.first().hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("app.vidlark.Vidlark"));
    }

    // j ends while the notifications name is released; claiming it back before noticesUpTo checks
    // that nothing sent then arrives later, so only the closing notification is seen.
    void withoutANotificationServiceNothingIsShown() {
        DesktopNotifier notifier;
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        setService(kNotifications, false);
        notifier.applyJobs({job(QStringLiteral("j"), JobState::Running)});
        notifier.applyJobs({job(QStringLiteral("j"), JobState::Completed)});
        setService(kNotifications, true);
        QCOMPARE(noticesUpTo(notifier).size(), 0);
    }

    // Turned off in the settings, a job's end is not told; turned on again, the next one is.
    void notificationsTurnedOffShowNothing() {
        DesktopNotifier notifier;
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        notifier.setEnabled(false);
        notifier.applyJobs({job(QStringLiteral("a"), JobState::Running)});
        // A failure with an error, which would be told if notifications were on.
        notifier.applyJobs({job(QStringLiteral("a"), JobState::Failed, QStringLiteral("x"))});
        QCOMPARE(noticesUpTo(notifier).size(), 0);
        notifier.setEnabled(true);
        // A new job id, so the notification counted here can only come from b's end.
        notifier.applyJobs({job(QStringLiteral("b"), JobState::Running)});
        notifier.applyJobs({job(QStringLiteral("b"), JobState::Completed)});
        QCOMPARE(noticesUpTo(notifier).size(), 1);
    }

    // The page: a job that fails in the background is told about, the download folder is shown
    // and opened where the files go, and "Show in folder" on a History row reaches the file
    // manager.
    void thePageUsesTheDesktop() {
        // TempHome gives the app its own support folder, from which the engine, downloads and
        // history below are read.
        TempHome app;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        // The engine fails every download with this error, which becomes the notification body.
        placeEngine(app.supportDir(),
                    fakeEngineScript("echo 'ERROR: Unable to extract the video data' >&2; exit 1"));
        const QString downloads = app.supportDir() + QStringLiteral("/downloads");
        const QString file = downloads + QStringLiteral("/kept.mp4");
        QVERIFY(QDir().mkpath(downloads));
        writeFile(file, "media");
        // One history row whose file exists, so the History page shows a row with a show-in-folder
        // button.
        writeFile(app.supportDir() + QStringLiteral("/history.json"),
                  encodeHistory({HistoryEntry{QStringLiteral("h1"), QStringLiteral("Kept clip"),
                                              QString(), file, 5, Instant::now()}}));

        LoadedApp loaded;
        QVERIFY(loaded.load());
        QQuickWindow *window = loaded.window;
        // A fixed window size, so the layout the click below depends on is the same on each run.
        window->resize(1280, 800);
        HomePage *page = loaded.waitForPage();
        QVERIFY(page);
        QVERIFY(LoadedApp::waitForStartup(page));

        // The temporary home is not under the test's home folder: the full path shows.
        QCOMPARE(page->settings()->folderLabel(), page->engine()->downloadsDir());
        // Opening the download folder runs xdg-open found on PATH, and the log shows the folder
        // path it received.
        await(page->settings()->openDownloadsFolder());
        QCOMPARE(page->statusText(), QStringLiteral("Opening the download folder"));
        QCOMPARE(readFile(openedLog), page->engine()->downloadsDir().toUtf8() + '\n');

        page->engine()->setTimings(quickTimings());
        // The app must be in the background for the failure to be notified.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        await(page->engine()->enqueueDownloads(DownloadOptions{.selector = QStringLiteral("best")},
                                               {QStringLiteral("https://a.com/v")}));
        QTRY_COMPARE_WITH_TIMEOUT(notifications.notices.size(), 1, 60000);
        QCOMPARE(notifications.notices.first().summary, QStringLiteral("Download failed"));
        // The job has no title yet, so the body starts with its URL in place of a title.
        QCOMPARE(notifications.notices.first().body,
                 QStringLiteral("https://a.com/v\nERROR: Unable to extract the video data"));
        // Back to active, so later job ends would not notify.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);

        page->setCurrentPage(HomePage::Page::History);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *button = nullptr;
        // Waits until the button exists, is visible and has a width, since a click on a zero-width
        // item would miss it.
        QTRY_VERIFY((button = findNamed(window->contentItem(), "showInFolderButton")) &&
                    button->isVisible() && button->width() > 0);
        // The page lays the new panel out before it draws it.
        QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
        window->update();
        QVERIFY(drawn.wait());
        // The centre is mapped to scene coordinates, which are the window coordinates that
        // mouseClick takes.
        const QPointF centre = button->mapToScene(QPointF(button->width(), button->height()) / 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        // The History row's button reaches the file manager with the kept file's URI.
        QTRY_COMPARE(fileManager.shown, (QList<QStringList>{{uriOf(file)}}));
        QTRY_COMPARE(page->statusText(), QStringLiteral("Showing in folder"));
    }
};

// Uses QTEST_MAIN rather than the GUI-less form, because qGuiApp and the window need a
// QGuiApplication.
QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
