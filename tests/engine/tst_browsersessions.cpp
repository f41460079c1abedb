// Browser sessions: which browsers' sign-ins are tried, the engine's arguments for each, which
// failures count as access errors, and the order in which runs try them.
#include "engine/BrowserSessions.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one fake run; the test reads succeeded and error from the run that trySessions returns
// last.
struct FakeRun {
    bool succeeded = false;
    QString error;
};

// One run of the session loop: noted as "<browser or ->:<variant>", succeeding only as `success`.
QCoro::Task<FakeRun> fakeRun(QStringList *made, QString name, QString success, QString failure) {
    // The label is noted before returning, so made lists every attempt in call order, which
    // sessionLoop compares with runs.
    made->append(name);
    // Only an exact label match succeeds: with success "firefox:1", "firefox:0" fails with the
    // failure text. An empty success matches no label, because every label contains ':'.
    co_return name == success ? FakeRun{true, QString()} : FakeRun{false, failure};
}

} // namespace

class TestBrowserSessions : public QObject {
    Q_OBJECT
private slots:
    // The sessions tried are the browsers' profile folders found in the home folder: the usual
    // ones by the browser's name, those of snap and flatpak installs with their folder.
    void browserSessionsFound_data() {
        // A trailing "/" makes a file in the folder's place, and "a -> b" makes a a symbolic link
        // to b.
        QTest::addColumn<QStringList>("folders");  // made in the home folder ("a -> b": a link)
        // Engine values of every choice after the first. A bare name stands for the browser's
        // usual folder, and "name:path" for a snap or flatpak place.
        QTest::addColumn<QStringList>("sessions"); // engine values; "~" is the home folder
        QTest::addRow("none") << QStringList() << QStringList();
        // Folders are made out of order to show that the result follows a fixed browser order, not
        // creation order; "conf" is XDG_CONFIG_HOME here.
        QTest::addRow("usual folders, in the order of the browsers")
            << QStringList{"conf/opera", ".mozilla/firefox", "conf/google-chrome", "conf/chromium"}
            << QStringList{"chrome", "firefox", "opera", "chromium"};
        // Snap places keep their full path after the browser name, and come in browser order:
        // firefox, brave, chromium.
        QTest::addRow("snaps")
            << QStringList{"snap/firefox/common/.mozilla/firefox", "snap/chromium/common/chromium",
                           "snap/brave/current/.config/BraveSoftware/Brave-Browser"}
            << QStringList{"firefox:~/snap/firefox/common/.mozilla/firefox",
                           "brave:~/snap/brave/current/.config/BraveSoftware/Brave-Browser",
                           "chromium:~/snap/chromium/common/chromium"};
        QTest::addRow("flatpaks")
            << QStringList{".var/app/org.mozilla.firefox/.mozilla/firefox",
                           ".var/app/org.chromium.Chromium/config/chromium",
                           ".var/app/com.google.Chrome/config/google-chrome",
                           ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
                           ".var/app/com.vivaldi.Vivaldi/config/vivaldi"}
            << QStringList{"chrome:~/.var/app/com.google.Chrome/config/google-chrome",
                           "firefox:~/.var/app/org.mozilla.firefox/.mozilla/firefox",
                           "brave:~/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
                           "vivaldi:~/.var/app/com.vivaldi.Vivaldi/config/vivaldi",
                           "chromium:~/.var/app/org.chromium.Chromium/config/chromium"};
        // One browser in three places gives three choices: the usual folder as the plain name,
        // then snap, then flatpak.
        QTest::addRow("one browser in every place")
            << QStringList{".var/app/org.mozilla.firefox/.mozilla/firefox", ".mozilla/firefox",
                           "snap/firefox/common/.mozilla/firefox"}
            << QStringList{"firefox", "firefox:~/snap/firefox/common/.mozilla/firefox",
                           "firefox:~/.var/app/org.mozilla.firefox/.mozilla/firefox"};
        // The link and its target are one folder, so only the plain name is offered, not the snap
        // path again.
        QTest::addRow("one folder under two names")
            << QStringList{"snap/firefox/common/.mozilla/firefox",
                           ".mozilla/firefox -> snap/firefox/common/.mozilla/firefox"}
            << QStringList{"firefox"};
        // The trailing slash makes a file, and a file where the profile folder should be gives no
        // session.
        QTest::addRow("a file is no profile folder")
            << QStringList{"snap/chromium/common/chromium/"} << QStringList();
    }
    void browserSessionsFound() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, sessions);
        QTemporaryDir home;
        // HOME and XDG_CONFIG_HOME point into the fresh temporary folder, so only the folders made
        // below are found.
        ScopedEnv homeVariable("HOME", home.path().toUtf8());
        ScopedEnv config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/conf")).toUtf8());
        for (const QString &folder : folders) {
            // Section 0 is the part before " -> ", or the whole entry when there is no link.
            const QString path = home.path() + u'/' + folder.section(QStringLiteral(" -> "), 0, 0);
            if (folder.contains(QStringLiteral(" -> "))) {
                // The link's parent folder is made first, because creating the link does not make
                // missing folders.
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QVERIFY(QFile::link(home.path() + u'/' + folder.section(QStringLiteral(" -> "), 1),
                                    path));
            } else if (folder.endsWith(u'/')) {
                // chopped(1) drops the trailing slash; the parent is made and a plain file is
                // written at the folder's path.
                QVERIFY(QDir().mkpath(QFileInfo(path.chopped(1)).path()));
                writeFile(path.chopped(1), "not a folder");
            } else {
                QVERIFY(QDir().mkpath(path));
            }
        }
        QStringList found;
        const QList<BrowserChoice> choices = browserSessions();
        // The list begins with the empty choice that means no browser; only the choices after it
        // are compared.
        QVERIFY(!choices.first()); // no browser comes first
        for (const BrowserChoice &choice : choices.mid(1))
            found << choice->engineValue().replace(home.path(), QStringLiteral("~"));
        QCOMPARE(found, sessions);
    }

    void cookieArgsAndAccessErrors() {
        // No session gives no arguments at all.
        QCOMPARE(cookieArgs(std::nullopt), QStringList());
        QCOMPARE(cookieArgs(BrowserSession{QStringLiteral("firefox"), {}}),
                 (QStringList{"--cookies-from-browser", "firefox"}));
        // A session with a path joins browser and path with ':' into one argument.
        QCOMPARE(cookieArgs(BrowserSession{QStringLiteral("chromium"), QStringLiteral("/h/c")}),
                 (QStringList{"--cookies-from-browser", "chromium:/h/c"}));
        QVERIFY(isAccessError(QStringLiteral("ERROR: HTTP Error 403: Forbidden")));
        QVERIFY(isAccessError(QStringLiteral("Please Sign In")));
        QVERIFY(isAccessError(QStringLiteral("This video is private")));
        // A missing format and a 404 are not access errors, so the session loop treats them as
        // other failures.
        QVERIFY(!isAccessError(QStringLiteral("Requested format is not available")));
        QVERIFY(!isAccessError(QStringLiteral("HTTP Error 404: Not Found")));
    }

    void sessionLoop_data() {
        // Variant indices tried for each choice, from 0 to variants - 1.
        QTest::addColumn<int>("variants");
        // true selects AfterOtherFailure::Stop, false selects AfterOtherFailure::NextBrowser.
        QTest::addColumn<bool>("stopAfterOther");
        // Error text of every run, unless browserFailure replaces it for runs with a browser.
        QTest::addColumn<QString>("failures");
        // Label of the one run that succeeds; empty when none does.
        QTest::addColumn<QString>("success");
        // Expected labels of the runs, in the order they are made.
        QTest::addColumn<QStringList>("runs");
        // Browsers with a profile folder ("all" for every one), the failure of runs with a
        // browser when it differs, and the error reported at the end when it differs.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("browserFailure");
        QTest::addColumn<QString>("reported");
        const QStringList all{QStringLiteral("all")};
        // With Stop, a failure that is not an access error still moves from no browser to the
        // first browser, and that browser's failure ends the loop.
        QTest::addRow("analysis: no browser always goes on, another failure stops")
            << 1 << true << "timed out" << QString() << QStringList{"-:0", "chrome:0"} << all
            << QString() << QString();
        // Access errors move through every browser in order: chrome, firefox, safari, brave,
        // vivaldi, opera.
        QTest::addRow("analysis: access errors walk through every browser")
            << 1 << true << "HTTP Error 403: Forbidden" << QString()
            << QStringList{"-:0",     "chrome:0",  "firefox:0", "safari:0",
                           "brave:0", "vivaldi:0", "opera:0"}
            << all << QString() << QString();
        // With NextBrowser and two variants, no browser tries both, but each browser stops after
        // variant 0 and the next browser is tried.
        QTest::addRow("download: another failure ends the browser's selectors only")
            << 2 << false << "format is not available" << QString()
            << QStringList{"-:0",      "-:1",     "chrome:0",  "firefox:0",
                           "safari:0", "brave:0", "vivaldi:0", "opera:0"}
            << all << QString() << QString();
        // "Sign in to confirm" is an access error, so each browser's second variant is tried too,
        // until firefox:1 succeeds and nothing runs after it.
        QTest::addRow("download: success stops at once")
            << 2 << false << "Sign in to confirm"
            << "firefox:1"
            << QStringList{"-:0", "-:1", "chrome:0", "chrome:1", "firefox:0", "firefox:1"} << all
            << QString() << QString();
        // Only the firefox and opera folders are made, so only they follow the run without a
        // browser.
        QTest::addRow("browsers without a profile are not tried")
            << 1 << true << "HTTP Error 403: Forbidden" << QString()
            << QStringList{"-:0", "firefox:0", "opera:0"} << QStringList{"firefox", "opera"}
            << QString() << QString();
        // With no profile folder, only the browserless choice runs, with both variants, and its
        // failure is returned.
        QTest::addRow("no browser at all")
            << 2 << false << "HTTP Error 404: Not Found" << QString() << QStringList{"-:0", "-:1"}
            << QStringList() << QString() << QString();
        // Browser runs fail with a missing cookie database, yet every browser is tried and the 404
        // from the browserless run is the error reported.
        QTest::addRow("the site's error is reported, not the cookie store's")
            << 1 << true << "HTTP Error 404: Not Found" << QString()
            << QStringList{"-:0",     "chrome:0",  "firefox:0", "safari:0",
                           "brave:0", "vivaldi:0", "opera:0"}
            << all << "ERROR: could not find opera cookies database in \"/x\""
            << "HTTP Error 404: Not Found";
        // A failed cookie decryption lets each browser try both variants, unlike the format
        // failure of the other rows, and is not the error reported either.
        QTest::addRow("decryption failures are not the site's either")
            << 2 << false << "Requested format is not available" << QString()
            << QStringList{"-:0",     "-:1",     "chrome:0",  "chrome:1",  "firefox:0", "firefox:1",
                           "brave:0", "brave:1", "vivaldi:0", "vivaldi:1", "opera:0",   "opera:1"}

            << all << "ERROR: failed to decrypt cookie (AES-GCM) because the MAC check failed"
            << "Requested format is not available";
    }
    void sessionLoop() {
        QFETCH(int, variants);
        QFETCH(bool, stopAfterOther);
        QFETCH(QString, failures);
        QFETCH(QString, success);
        QFETCH(QStringList, runs);
        QFETCH(QStringList, installed);
        QFETCH(QString, browserFailure);
        QFETCH(QString, reported);

        QTemporaryDir home;
        ScopedEnv homeVariable("HOME", home.path().toUtf8());
        ScopedEnv config("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/conf")).toUtf8());
        // Profile folders relative to the home; the ones under "/conf" lie in XDG_CONFIG_HOME.
        // Chromium has none, so it is never tried here.
        const QMap<QString, QString> profiles{
            {QStringLiteral("chrome"), QStringLiteral("/conf/google-chrome")},
            {QStringLiteral("firefox"), QStringLiteral("/.mozilla/firefox")},
            {QStringLiteral("brave"), QStringLiteral("/conf/BraveSoftware/Brave-Browser")},
            {QStringLiteral("vivaldi"), QStringLiteral("/conf/vivaldi")},
            {QStringLiteral("opera"), QStringLiteral("/conf/opera")},
        };
        for (auto it = profiles.begin(); it != profiles.end(); ++it) {
            // "all" makes every folder in the map; otherwise only the browsers named in installed
            // get one.
            if (installed == QStringList{QStringLiteral("all")} || installed.contains(it.key()))
                QVERIFY(QDir().mkpath(home.path() + it.value()));
        }
        // Safari is looked for only on macOS.
        runs.removeIf([](const QString &run) { return run.startsWith(u"safari"); });

        QStringList made;
        // Labels each run as "<engine value or ->:<variant>"; runs with a browser fail with
        // browserFailure when one is given.
        auto attempt = [&](const BrowserChoice &browser, qsizetype variant) {
            const QString failure =
                browser && !browserFailure.isEmpty() ? browserFailure : failures;
            return fakeRun(&made,
                           (browser ? browser->engineValue() : QStringLiteral("-")) + u':' +
                               QString::number(variant),
                           success, failure);
        };
        // last is the run that succeeded, or the failure that trySessions reports once every
        // choice has been tried.
        const FakeRun last = await(trySessions<FakeRun>(
            variants, stopAfterOther ? AfterOtherFailure::Stop : AfterOtherFailure::NextBrowser,
            attempt));
        QCOMPARE(made, runs);
        QCOMPARE(last.succeeded, !success.isEmpty());
        // When reported is set, the error expected is that one rather than a browser run's
        // failure.
        const QString expected = reported.isEmpty() ? failures : reported;
        QCOMPARE(last.error, success.isEmpty() ? expected : QString());
    }
};

QTEST_GUILESS_MAIN(TestBrowserSessions)
#include "tst_browsersessions.moc"
