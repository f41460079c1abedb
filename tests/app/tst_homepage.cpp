/*
 * Drives a whole HomePage through start-up in a throwaway home folder, with environment variables
 * pointing the engine release, ffmpeg and share settings at local test servers, scripts or empty
 * folders. Start-up runs asynchronously from the constructor, so each test polls `busy()` or the
 * status text with long QTRY timeouts instead of calling steps in order. The main check is the
 * order of the status texts, which `followStatus` records, because the engine install, activation,
 * background update, runtime install and user actions all report through the same line. A few
 * tests build SettingsSheets or AboutActions on their own to check labels and links without a
 * start-up.
 */
#include "app/HomePage.h"

#include "Fixtures.h"
#include "RuntimeFixtures.h"
#include "download_manager/DownloadEngine.h"
#include "engine/FfmpegLocator.h"
#include "page_services/StatusLine.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records every distinct status text the page shows, in order.
QStringList *followStatus(HomePage &page) {
    // The list is seeded with the text already shown, so `last()` is never called on an empty list
    // and the first change is compared against what was on screen when recording began.
    auto *seen = new QStringList{page.statusText()};
    // Only a text that differs from the last one recorded is added: changes to "A", "A", "B"
    // record A and B once each. The page is the context object, so the connection ends with the
    // page.
    QObject::connect(&page, &HomePage::statusTextChanged, &page, [&page, seen] {
        if (seen->last() != page.statusText())
            seen->append(page.statusText());
    });
    // Nothing else owns the list; it is freed with the page, so a test must not use the returned
    // pointer after its page is gone.
    QObject::connect(&page, &QObject::destroyed, [seen] { delete seen; });
    return seen;
}

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutNetworkShowsTheFailure() {
        TempHome home;
        // The release URL points at a local address the test expects the fetch to fail on, so the
        // first install cannot succeed.
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        HomePage page;
        // `busy()` is already true straight after construction, which shows that start-up begins
        // in the constructor.
        QVERIFY(page.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(!page.engineReady());
        QVERIFY2(page.statusText().startsWith(QStringLiteral("ClientException")),
                 qPrintable(page.statusText()));
        // With nothing stored in the temporary home, the bridge field reads this address.
        QCOMPARE(page.settings()->bridgeUrlText(), QStringLiteral("http://127.0.0.1:8008"));
        // Analysis stays off without a ready engine, while "Update engine" stays on so the user
        // can try the install again.
        QVERIFY(!page.downloadForm()->analyzeEnabled());
        QVERIFY(page.updateEngineEnabled());
    }

    // A queue file that cannot be read: the app starts all the same, and the status line says
    // where the file went.
    void unreadableQueueFileIsTold() {
        InstalledHome home;
        // This is not valid JSON, so loading the queue fails.
        writeFile(home.supportDir() + QStringLiteral("/queue.json"), "[{broken");
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        // A broken queue does not stop activation; its notice is appended after the activation
        // message.
        QVERIFY(page.engineReady());
        QVERIFY2(page.statusText().startsWith(QStringLiteral("Engine activated")),
                 qPrintable(page.statusText()));
        QVERIFY2(page.statusText().endsWith(
                     QStringLiteral("The download queue could not be read; it starts empty. The "
                                    "unreadable file was kept as queue.json.unreadable.")),
                 qPrintable(page.statusText()));
        QCOMPARE(page.queue()->model()->rowCount(), 0);
    }

    void firstStartInstallsAndActivates() {
        TempHome home;
        ReleaseServer release;
        // The engine's release URL points at the local server, so the first start downloads the
        // asset from it.
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        HomePage page;
        // Recording starts after construction; the seed holds the first text, "Activating
        // engine...".
        QStringList *seen = followStatus(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(page.engineReady());
        // Start-up first looks for ffmpeg (here a real program that takes a moment to answer).
        QCOMPARE(*seen, (QStringList{"Activating engine...", "Updating engine...", "Engine updated",
                                     "Local engine ready", "Engine activated"}));
    }

    void laterStartActivatesBeforeTheBackgroundUpdateEnds() {
        TempHome home;
        ReleaseServer release;
        // The download is delayed so that activating the program already in place finishes before
        // the background update does.
        release.assetDelayMs = 1500;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        // A stub shell script stands in as the engine, so start-up finds a program and does not
        // need to download one.
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        HomePage page;
        QStringList *seen = followStatus(page);
        // This waits for "Engine updated" and not for `!busy()`, because busy ends at activation,
        // before the background update reports.
        QTRY_VERIFY_WITH_TIMEOUT(seen->contains(QStringLiteral("Engine updated")), 20000);
        // With a program in place start-up needs no network: it is activated at once, and the
        // background update reports later.
        QCOMPARE(*seen, (QStringList{"Activating engine...", "Updating engine...",
                                     "Local engine ready", "Engine activated", "Engine updated"}));
        QVERIFY(page.engineReady());
    }

    // The runtime arrives after activation, is told as a notice, and its version is shown.
    void runtimeInstallIsToldAfterActivation() {
        TempHome home;
        RuntimeServer runtime;
        // The checksum reply is held, so the runtime install stays unfinished after activation
        // until `releaseHeld()`.
        runtime.holdChecksum = true;
        // The engine update cannot reach a server here; the list taken after activation shows that
        // this failure adds no status text of its own.
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        HomePage page;
        QSignalSpy versions(&page, &HomePage::runtimeVersionChanged);
        QStringList *seen = followStatus(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(page.engineReady());
        // Exactly one checksum request shows that the runtime install has reached the held reply.
        QTRY_COMPARE(runtime.checksumRequests(), 1);
        // The version stays empty while the install is pending.
        QCOMPARE(page.runtimeVersion(), QString());

        runtime.server.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(page.runtimeVersion(), QStringLiteral("2.5.6"), 20000);
        QTRY_COMPARE(page.statusText(), QStringLiteral("JavaScript runtime installed"));
        const QStringList afterActivation = seen->mid(seen->indexOf("Engine activated"));
        QCOMPARE(afterActivation,
                 (QStringList{"Engine activated", "JavaScript runtime installed"}));
        // `runtimeVersionChanged` fires once, only for the installed version.
        QCOMPARE(versions.size(), 1);
    }

    // The failure stays in the status line when the engine's own background update reports
    // after it.
    void runtimeFailureIsToldInPlainWordsAndStays() {
        TempHome home;
        ReleaseServer release;
        // The engine asset is held, so the engine's background update is still pending when the
        // runtime fails.
        release.holdAsset = true;
        RuntimeServer runtime;
        runtime.mode = RuntimeServer::Mode::WrongChecksum;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        HomePage page;
        const QString failure = QStringLiteral("The JavaScript runtime download could not be "
                                               "verified (checksum mismatch)");
        QTRY_COMPARE_WITH_TIMEOUT(page.statusText(), failure, 20000);
        QVERIFY(page.engineReady());
        // A download that fails verification leaves no runtime program in `bin`.
        QVERIFY(!QFileInfo::exists(home.supportDir() + QStringLiteral("/bin/deno")));

        QTRY_COMPARE(release.assetRequests(), 1);
        // The spy is made before the release so that `fetchFinished` cannot fire before anything
        // is listening.
        QSignalSpy engineDone(page.engine(), &DownloadEngine::fetchFinished);
        release.server.releaseHeld();
        QVERIFY(engineDone.wait(60000));
        // The engine update finishing afterwards does not replace the runtime failure in the
        // status line.
        QCOMPARE(page.statusText(), failure);
    }

    void runtimeTurnedOffShowsOff() {
        InstalledHome home; // turns the runtime off
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.runtimeVersion(), QStringLiteral("Off"));
    }

    // Without ffmpeg, the first start-up says so right after "Engine activated", and only the
    // first; the About page's version reads "Not found". Found, its version is shown.
    void startUpTellsOnceThatFfmpegIsMissing() {
        InstalledHome home;
        QTemporaryDir nowhere;
        // The ffmpeg setting names a file that does not exist, inside an empty temporary folder.
        ScopedEnv setting("VIDLARK_FFMPEG_PATH", nowhere.filePath(QStringLiteral("none")).toUtf8());
        // PATH holds only that empty folder, so ffmpeg cannot be found on the search path either.
        ScopedEnv path("PATH", nowhere.path().toUtf8());
        HomePage page;
        QStringList *seen = followStatus(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(page.engineReady());
        // The missing notice is appended to the activation message after a full stop and a space.
        const QString notice =
            QStringLiteral("Engine activated. ") + FfmpegLocator::missingNotice();
        QCOMPARE(page.statusText(), notice);
        QVERIFY(notice.contains(FfmpegLocator::installCommand()));
        QCOMPARE(page.ffmpegVersion(), QStringLiteral("Not found"));

        // Saving the bridge runs start-up again: it is activated without a second notice.
        page.settings()->setBridgeUrlText(QStringLiteral("http://127.0.0.1:8008"));
        await(page.settings()->saveBridge());
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.statusText(), QStringLiteral("Engine activated"));
        // Counted over the whole recorded history, the notice appeared only on the first start-up.
        QCOMPARE(seen->count(notice), 1);
    }

    void aboutShowsTheFfmpegVersion() {
        InstalledHome home;
        QTemporaryDir tools;
        // The page takes the word after "ffmpeg version" as the version: this line gives
        // "9.9-test".
        writeScript(tools.filePath(QStringLiteral("ffmpeg")),
                    "#!/bin/sh\necho 'ffmpeg version 9.9-test Copyright'\n");
        // Here the setting names the folder that holds the script, not the script file itself.
        ScopedEnv setting("VIDLARK_FFMPEG_PATH", tools.path().toUtf8());
        HomePage page;
        QSignalSpy versionChanged(&page, &HomePage::ffmpegVersionChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.statusText(), QStringLiteral("Engine activated"));
        QCOMPARE(page.ffmpegVersion(), QStringLiteral("9.9-test"));
        // `ffmpegVersionChanged` fires once, for the found version.
        QCOMPARE(versionChanged.size(), 1);
    }

    void backgroundUpdateLeavesAnActionsResult() {
        TempHome home;
        ReleaseServer release;
        release.holdAsset = true;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QTRY_COMPARE(release.assetRequests(), 1);
        // Outside Android this action only reports a message, which becomes the newest status.
        page.settings()->chooseFolder();
        // Recording starts after the action, so the seed is the action's message.
        QStringList *seen = followStatus(page);

        release.server.releaseHeld();
        const QString engineFile = home.supportDir() + QStringLiteral("/bin/yt-dlp");
        // The engine file matching the served asset shows that the background update has finished.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(engineFile) == release.asset, 20000);
        // The finished update added no status, so the action's message is still the last thing
        // shown.
        QCOMPARE(*seen, QStringList{"Download folder picker is Android only"});
    }

    void updateEngineAfterAFailedStartMakesTheEngineReady() {
        TempHome home;
        ReleaseServer release;
        // The server refuses the asset, and the failure text carries the status code 503.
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
        // The task is kept without awaiting it, so the flags can be checked while the update is
        // running.
        auto update = page.updateEngine();
        QVERIFY(page.busy());
        // "Update engine" is disabled while busy, so a second update cannot start during this one.
        QVERIFY(!page.updateEngineEnabled());
        await(std::move(update));
        QVERIFY(page.engineReady());
        QVERIFY(!page.busy());
        QCOMPARE(page.statusText(), QStringLiteral("Engine updated"));
    }

    // "Update engine" after a start that failed on a broken history.json leaves the page not
    // ready, shows the load error and writes nothing over the file.
    void updateEngineKeepsABrokenHistoryNotReady() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        const QString historyFile = home.supportDir() + QStringLiteral("/history.json");
        // A history file that cannot be parsed stops start-up before the engine becomes ready.
        writeFile(historyFile, "[{broken");
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QVERIFY(!page.engineReady());
        // The load error is kept so that the check after "Update engine" can confirm it is still
        // shown unchanged.
        const QString loadError = page.statusText();
        QVERIFY2(loadError.contains(QStringLiteral("history.json")), qPrintable(loadError));

        await(page.updateEngine());
        QVERIFY(!page.engineReady());
        QCOMPARE(page.statusText(), loadError);
        // The broken file is byte-for-byte unchanged, so the update did not save an empty history
        // over it.
        QCOMPARE(readFile(historyFile), QByteArray("[{broken"));
    }

    void storedBridgeUrlIsShownAndSavingTrims() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        // These organisation and application names open the same store the page reads; a value
        // that is not a URL is still shown exactly as stored.
        QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
            .setValue(QStringLiteral("bridgeUrl"), QStringLiteral("not a url at all"));
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.settings()->bridgeUrlText(), QStringLiteral("not a url at all"));

        // Saving trims both the spaces and the final slash: this input is stored as the address
        // without them.
        page.settings()->setBridgeUrlText(QStringLiteral("  http://127.0.0.1:8008/ "));
        // Since the seed is the current text, index 1 holds the first message that saving
        // produced.
        QStringList *seen = followStatus(page);
        await(page.settings()->saveBridge());
        QCOMPARE(QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
                     .value(QStringLiteral("bridgeUrl"))
                     .toString(),
                 QStringLiteral("http://127.0.0.1:8008"));
        QCOMPARE(seen->value(1), QStringLiteral("Bridge URL saved"));
        QCOMPARE(page.settings()->bridgeUrlText(), QStringLiteral("http://127.0.0.1:8008"));
        // The start-up runs again. The engine's background update may report after it.
        QVERIFY2(seen->mid(2).contains(QStringLiteral("Engine activated")),
                 qPrintable(seen->join(u'|')));

        // Blank or a single slash stores nothing and says nothing of its own.
        const qsizetype before = seen->size();
        // After trimming, this is a single slash, which is treated the same as blank.
        page.settings()->setBridgeUrlText(QStringLiteral(" / "));
        await(page.settings()->saveBridge());
        // Any new texts can only come from the engine's background update.
        for (const QString &status : seen->mid(before))
            QCOMPARE(status, QStringLiteral("Engine updated"));
        QCOMPARE(QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
                     .value(QStringLiteral("bridgeUrl"))
                     .toString(),
                 QStringLiteral("http://127.0.0.1:8008"));
    }

    void bridgeUrlThatCannotBeStoredIsReported() {
        InstalledHome home;
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        QCOMPARE(page.statusText(), QStringLiteral("Engine activated"));
        // A folder where the preferences file belongs: the store cannot write it. The store
        // keeps the path it found first for the whole program, so the folder must go again.
        const QString file =
            QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark")).fileName();
        // The store's file is replaced by a folder of the same name, so writing it fails.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
        // The guard removes the folder even when a check fails, so later runs can write the store
        // again.
        const auto removeFolder = qScopeGuard([&file] { QDir(file).removeRecursively(); });

        QStringList *seen = followStatus(page);
        page.settings()->setBridgeUrlText(QStringLiteral("http://10.0.0.2:8008"));
        // This save is not awaited; QTRY polls until the failure text shows.
        page.settings()->saveBridgeSettings();
        QTRY_COMPARE(page.statusText(),
                     QStringLiteral("Exception: The bridge URL could not be stored"));
        // Nothing claims success and the start-up flow does not run again.
        QCOMPARE(*seen, (QStringList{"Engine activated",
                                     "Exception: The bridge URL could not be stored"}));
        // A failed store leaves the page idle and ready.
        QVERIFY(!page.busy());
        QVERIFY(page.engineReady());
    }

    // The download folder is shown where it really is, with the home folder as "~".
    void folderLabelShortensTheHomeFolder_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("label");
        QTest::addRow("inside the home folder") << "/home/ann"
                                                << "/home/ann/.local/share/Vidlark/downloads"
                                                << "~/.local/share/Vidlark/downloads";
        // A final slash on HOME is ignored when the prefix is matched.
        QTest::addRow("home with a final slash") << "/home/ann/"
                                                 << "/home/ann/Vidlark"
                                                 << "~/Vidlark";
        QTest::addRow("the home folder itself") << "/home/ann"
                                                << "/home/ann"
                                                << "~";
        // The home prefix only counts at a path boundary, so a sibling folder whose name starts
        // with the same letters keeps its full path.
        QTest::addRow("a longer name beside it") << "/home/ann"
                                                 << "/home/anna/downloads"
                                                 << "/home/anna/downloads";
        QTest::addRow("elsewhere") << "/home/ann"
                                   << "/srv/media"
                                   << "/srv/media";
        // With root as home, every absolute path would start with it; the label is left unchanged
        // instead.
        QTest::addRow("root as home") << "/"
                                      << "/srv/media"
                                      << "/srv/media";
    }
    void folderLabelShortensTheHomeFolder() {
        QFETCH(QString, home);
        QFETCH(QString, folder);
        QFETCH(QString, label);
        ScopedEnv homeEnv("HOME", home.toUtf8());
        StatusLine status(QString{});
        // The sheets are built with a callback that returns an empty task, so no page or start-up
        // is needed.
        SettingsSheets sheets(&status, [] { return QCoro::Task<>(); });
        QSignalSpy changed(&sheets, &SettingsSheets::folderLabelChanged);
        sheets.setDownloadsDir(folder);
        QCOMPARE(sheets.folderLabel(), label);
        // Each set emits `folderLabelChanged` once.
        QCOMPARE(changed.size(), 1);
    }

    void theFolderLabelIsWhereDownloadsGo() {
        InstalledHome home;
        // HOME is set to the temporary home, so the downloads folder falls under it and gets
        // shortened.
        ScopedEnv homeEnv("HOME", home.path().toUtf8());
        HomePage page;
        QTRY_VERIFY_WITH_TIMEOUT(!page.busy(), 20000);
        const QString downloads = page.engine()->downloadsDir();
        QVERIFY(QFileInfo(downloads).isDir());
        QVERIFY(downloads.startsWith(home.path() + u'/'));
        // The label is "~" followed by the rest of the path: with a home of /tmp/x and downloads
        // at /tmp/x/d, it reads "~/d".
        QCOMPARE(page.settings()->folderLabel(), u'~' + downloads.mid(home.path().size()));
    }

    void contactLinkCarriesTheContactAndTheName_data() {
        QTest::addColumn<QByteArray>("contact");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << QByteArray("https://t.me/vidlark")
                               << "https://share.example/share/url"
                                  "?url=https%3A%2F%2Ft.me%2Fvidlark&text=Vidlark";
        // Query characters in the contact (?, =, &, #) are percent-encoded, so the whole contact
        // stays the value of a single `url` parameter.
        QTest::addRow("query characters are escaped")
            << QByteArray("https://t.me/v?start=a&b=c#x")
            << "https://share.example/share/url"
               "?url=https%3A%2F%2Ft.me%2Fv%3Fstart%3Da%26b%3Dc%23x&text=Vidlark";
    }
    void contactLinkCarriesTheContactAndTheName() {
        QFETCH(QByteArray, contact);
        QFETCH(QString, expected);
        // The share host comes from the environment, so the expected link does not depend on a
        // real service.
        ScopedEnv host("VIDLARK_SHARE_HOST", "share.example");
        ScopedEnv url("VIDLARK_DEVELOPER_CONTACT_URL", contact);
        StatusLine status(QString{});
        QCOMPARE(AboutActions(&status).contactUrl(), expected);
    }

    void pageGoneDuringStartupTouchesNothing() {
        TempHome home;
        ReleaseServer release;
        // The download is delayed so that the page is deleted while the install is still in
        // progress.
        release.assetDelayMs = 500;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        auto *page = new HomePage;
        // The QPointer turns null when the engine is destroyed, which lets the test see that the
        // engine is gone.
        QPointer<DownloadEngine> engine = page->engine();
        delete page;
        // The engine finishes its install on its own, then goes.
        QTRY_VERIFY_WITH_TIMEOUT(engine.isNull(), 20000);
        // The install still completed after the page went, and left an executable engine.
        QVERIFY(QFileInfo(home.supportDir() + QStringLiteral("/bin/yt-dlp")).isExecutable());
    }
};

// No window is needed, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestHomePage)
#include "tst_homepage.moc"
