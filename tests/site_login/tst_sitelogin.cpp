// The Site Login sheet in the real app views with the real web engine, offscreen, against a
// loopback site: what it opens, what the address field and Done report, and the cookie file it
// exports for the engine.
#include "app/Application.h"
#include "app/HomePage.h"
#include "engine/RunCookies.h"
#include "site_login/SiteLogin.h"
#include "site_login/SiteWebEngine.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <sys/stat.h>

// Imports the statically linked QML plugin so the app's QML types resolve when the real views
// load.
Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

// The exact text the sheet shows once a page has finished. finishedAt compares against it.
const QString kLoaded =
    QStringLiteral("Loaded. Sign in if needed, open the video once, then tap Done.");

// The title is also the body, so each page shows which path it came from.
QByteArray page(const QByteArray &title) {
    return "<!doctype html><html><head><title>" + title + "</title></head><body>" + title +
           "</body></html>";
}

HttpReply html(const QByteArray &body) {
    HttpReply reply;
    reply.body = body;
    reply.headers.emplaceBack("Content-Type", "text/html");
    return reply;
}

// A fixed expiry a month ahead, in whole seconds, in the form of an HTTP date.
const qint64 kExpiry = QDateTime::currentSecsSinceEpoch() + 30 * 24 * 3600;
// The C locale keeps day and month names in English whatever the system locale. UTC with a "GMT"
// suffix gives the HTTP date form. kExpiry is computed once, so the Expires header and the
// expected lines carry the same seconds.
QByteArray httpDate(qint64 secs) {
    return QLocale::c()
        .toString(QDateTime::fromSecsSinceEpoch(secs, Qt::UTC),
                  QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}

// The sign-in values the site hands out; tests compare them without printing them.
const QByteArray kKeepValue = "keep-4f1c9a";
const QByteArray kVisitValue = "visit-88d2e0";
const QByteArray kTokenValue = "token-b71e35";
const QByteArray kSubValue = "sub-0c6d44";
const QByteArray kWideValue = "wide-93ab17";

// The loopback site. The web engine resolves every host name to 127.0.0.1, so "site.test" and
// "sub.site.test" are this server too.
HttpReply site(const HttpRequest &request) {
    // The path is compared whole, so a query string would fall through to the default page.
    const QByteArray path = request.path;
    if (path == "/redirect")
        return HttpReply::redirect("/landing");
    // Sets three host-only cookies on whichever host was asked: a persistent one, a session one
    // and an HttpOnly one.
    if (path == "/set-cookies") {
        HttpReply reply = html(page("Cookies"));
        reply.headers.emplaceBack("Set-Cookie",
                                  "keep=" + kKeepValue + "; Path=/; Expires=" + httpDate(kExpiry));
        reply.headers.emplaceBack("Set-Cookie", "visit=" + kVisitValue + "; Path=/");
        reply.headers.emplaceBack("Set-Cookie", "token=" + kTokenValue + "; Path=/; HttpOnly");
        return reply;
    }
    // "sub" stays host-only for the subdomain under /account. "wide" names Domain=site.test, so it
    // covers subdomains and is exported with a leading dot.
    if (path == "/set-sub-cookies") {
        HttpReply reply = html(page("Sub cookies"));
        reply.headers.emplaceBack("Set-Cookie", "sub=" + kSubValue + "; Path=/account");
        reply.headers.emplaceBack("Set-Cookie",
                                  "wide=" + kWideValue +
                                      "; Domain=site.test; Path=/; Expires=" + httpDate(kExpiry));
        return reply;
    }
    // Max-Age=0 tells the browser to delete "keep".
    if (path == "/drop-keep") {
        HttpReply reply = html(page("Dropped"));
        reply.headers.emplaceBack("Set-Cookie", "keep=; Path=/; Max-Age=0");
        return reply;
    }
    // Any other path answers with a page titled by the path without its slash; for example,
    // "/start" gives "start".
    return html(page(path.mid(1)));
}

// One exported cookie line, split at its last tab into the value and everything before it.
struct CookieLine {
    QString fields; // every field but the value
    QByteArray value;
};

// The cookie lines of a Netscape cookie file, sorted.
QList<CookieLine> cookieLines(const QByteArray &content) {
    QList<CookieLine> lines;
    for (const QByteArray &line : content.split('\n')) {
        // Same filter as the file's own comments: header lines go, "#HttpOnly_" cookie lines stay.
        if (line.isEmpty() || (line.startsWith('#') && !line.startsWith("#HttpOnly_")))
            continue;
        const qsizetype lastTab = line.lastIndexOf('\t');
        lines.append({QString::fromUtf8(line.left(lastTab)), line.mid(lastTab + 1)});
    }
    // Sorting by fields makes the file's order irrelevant, and values follow the same order. '#'
    // sorts before '.', which sorts before 's'. The two "site.test" lines differ at the expiry,
    // where "0" sorts before kExpiry's first digit.
    std::sort(lines.begin(), lines.end(),
              [](const CookieLine &a, const CookieLine &b) { return a.fields < b.fields; });
    return lines;
}

QStringList fieldsOf(const QList<CookieLine> &lines) {
    QStringList fields;
    for (const CookieLine &line : lines)
        fields << line.fields;
    return fields;
}

QList<QByteArray> valuesOf(const QList<CookieLine> &lines) {
    QList<QByteArray> values;
    for (const CookieLine &line : lines)
        values << line.value;
    return values;
}

// Builds an expected line without its value. The subdomain flag is read from the domain with
// "#HttpOnly_" removed, so "#HttpOnly_site.test" gives FALSE. The secure field is always FALSE
// because none of the site's cookies sets Secure.
QString fields(const char *domain, const char *path, qint64 expiry, const char *name) {
    const QString plain = QString::fromLatin1(domain).remove(QStringLiteral("#HttpOnly_"));
    return QString::fromLatin1(domain) + u'\t' +
           (plain.startsWith(u'.') ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + u'\t' +
           QString::fromLatin1(path) + QStringLiteral("\tFALSE\t") + QString::number(expiry) +
           u'\t' + QString::fromLatin1(name);
}

// Returns -1 when stat fails, so a missing file fails any comparison with 0600.
int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

class TestSiteLogin : public QObject {
    Q_OBJECT
private:
    TempHome home;
    // The release address points at loopback port 9, where nothing is expected to answer.
    // initTestCase places a stub engine instead.
    ScopedEnv release{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    LoopbackServer server{site};
    // Created in initTestCase, before the application is set up, so the app's start page is this
    // server's "/start".
    std::unique_ptr<ScopedEnv> startPage;
    LoadedApp loaded;
    QQuickWindow *window = nullptr;
    HomePage *homePage = nullptr;
    // Starts true, so webEngineLoadsWithTheBrowser fails unless initTestCase reached its
    // measurement and found the engine absent.
    bool webEngineLoadedAtStart = true;

    template <typename T = QQuickItem> T *item(const char *name) {
        return findNamed<T>(window->contentItem(), name);
    }
    QString at(const char *path) const { return server.url(QString::fromLatin1(path)); }
    // Uses a host name rather than the server's own address, because cookie domains depend on the
    // name. main maps every name to 127.0.0.1.
    QString siteAt(const char *host, const char *path) const {
        return QStringLiteral("http://") + QString::fromLatin1(host) + u':' +
               QString::number(server.port()) + QString::fromLatin1(path);
    }
    QString exportedFile() const { return RunCookies::exportedFile(home.supportDir()); }

    // Reads this process's Linux memory map. The result is true once the web engine core library
    // has been mapped.
    static bool webEngineLoaded() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }
    // Opens the sheet as the menu does.
    SiteLogin *openSheet() {
        // Opens the drawer, then clicks the menu entry. The return is whatever siteLogin holds
        // right after the click.
        QMetaObject::invokeMethod(item<QObject>("menuDrawer"), "open");
        QMetaObject::invokeMethod(item("menuSiteLogin"), "clicked");
        return homePage->siteLogin();
    }
    // The last request the site received for that path.
    HttpRequest requestFor(const QByteArray &path) const {
        // Searches from the end, so the most recent request wins. When none matches, it returns a
        // default request with an empty path and no headers.
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i) {
            if (server.requests().at(i).path == path)
                return server.requests().at(i);
        }
        return {};
    }
    // Types an address into the field and presses Open.
    void typeAndOpen(const QString &text) {
        item("siteAddressField")->setProperty("text", text);
        QMetaObject::invokeMethod(item("siteOpenButton"), "clicked");
    }
    // A page counts as finished only when the address, the loaded text and the loading flag all
    // agree.
    bool finishedAt(SiteLogin *login, const QString &url) {
        return login->currentUrl() == url && login->infoText() == kLoaded && !login->pageLoading();
    }
    void closeSheet() {
        // Closes through the QML sheet, then waits until both the controller and the sheet item
        // are gone, so the next test opens a fresh sheet.
        QMetaObject::invokeMethod(item<QObject>("siteLoginSheet"), "close");
        QTRY_VERIFY(!homePage->siteLogin());
        QTRY_VERIFY(!item("siteLoginSheet"));
    }

private slots:
    // The start-page variable is set before setUpApplication so the app reads it. A shell script
    // that exits 0 stands in as the engine so the app can get ready. The web engine check runs
    // after load but before any sheet opens.
    void initTestCase() {
        startPage = std::make_unique<ScopedEnv>("VIDLARK_SEARCH_START_PAGE",
                                                server.url(QStringLiteral("/start")).toUtf8());
        setUpApplication();
        placeEngine(home.supportDir(), "#!/bin/sh\nexit 0\n");
        QVERIFY(loaded.load());
        window = loaded.window;
        homePage = loaded.waitForPage();
        QVERIFY(homePage);
        QTRY_VERIFY_WITH_TIMEOUT(!homePage->busy(), 60000);
        webEngineLoadedAtStart = webEngineLoaded();
    }

    // The web engine is large: the app loads it when the browser first opens, not at start.
    void webEngineLoadsWithTheBrowser() {
        QVERIFY(!webEngineLoadedAtStart);
        // An empty link box makes the sheet open the start page.
        homePage->downloadForm()->setLinkText(QString());
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QVERIFY(webEngineLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, at("/start")), 20000);
        closeSheet();
    }

    void opensTheFirstLinkAndDoneReportsIt() {
        // The link text holds two addresses among other words. The sheet opens only the first.
        homePage->downloadForm()->setLinkText(QStringLiteral("watch ") + at("/first") +
                                              QStringLiteral(" and ") + at("/second"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY(item<QObject>("siteLoginSheet")->property("opened").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, at("/first")), 20000);
        QCOMPARE(item("siteAddressField")->property("text").toString(), at("/first"));
        QCOMPARE(item("siteNotice")->property("text").toString(), kLoaded);
        // The sheet takes most of the window, and the whole web view is on screen.
        QQuickItem *view = item("siteWebView");
        // Maps the view's rectangle into scene coordinates. It must lie inside the window and be
        // taller than half of it.
        const QRectF shown = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        QTRY_VERIFY(QRectF(0, 0, window->width(), window->height()).contains(shown));
        QVERIFY2(shown.height() > window->height() / 2,
                 qPrintable(QString::number(shown.height())));

        QMetaObject::invokeMethod(item("siteDoneButton"), "clicked");
        // Done reports the finished address and closes the sheet.
        QCOMPARE(homePage->statusText(), QStringLiteral("Site session saved for ") + at("/first") +
                                             QStringLiteral(". Analyze or download again."));
        QTRY_VERIFY(!homePage->siteLogin());
        QTRY_VERIFY(!item("siteLoginSheet"));
    }

    void emptyLinkBoxOpensTheStartPage() {
        // Text with no address counts as an empty link box.
        homePage->downloadForm()->setLinkText(QStringLiteral("no link here"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, at("/start")), 20000);
        const QString before = homePage->statusText();
        // Closing without Done must leave the status text as it was.
        closeSheet(); // dismissing says nothing
        QCOMPARE(homePage->statusText(), before);
    }

    void typedAddresses_data() {
        QTest::addColumn<QString>("typed");
        // An empty expected address means that Open must request no load at all.
        QTest::addColumn<QString>("loaded"); // empty: nothing is loaded
        const QString port = QString::number(server.port());
        // Surrounding spaces are trimmed, and a bare host gets https.
        QTest::addRow("bare host gets https")
            << QStringLiteral("  site.test/page ") << QStringLiteral("https://site.test/page");
        QTest::addRow("http as typed") << at("/typed") << at("/typed");
        QTest::addRow("white space only") << QStringLiteral(" \t ") << QString();
        // A host whose name begins with the letters "http" is not taken as a scheme.
        QTest::addRow("host starting with http")
            << QStringLiteral("httpbin.org/get") << QStringLiteral("https://httpbin.org/get");
        // The scheme is matched regardless of case, and the address loads in lower case.
        QTest::addRow("scheme in capitals")
            << QStringLiteral("HTTP://127.0.0.1:") + port + QStringLiteral("/typed")
            << at("/typed");
        // A space in the host makes the address invalid, so nothing loads.
        QTest::addRow("not an address") << QStringLiteral("https://a b") << QString();
    }
    void typedAddresses() {
        QFETCH(QString, typed);
        QFETCH(QString, loaded);
        // Each row starts from "/before", so the no-load case can check that the page stayed put.
        homePage->downloadForm()->setLinkText(at("/before"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, at("/before")), 20000);
        // The spy starts after the first page, so it counts only the typed Open.
        QSignalSpy loads(login, &SiteLogin::loadRequested);
        typeAndOpen(typed);
        if (loaded.isEmpty()) {
            QCOMPARE(loads.size(), 0);
            QCOMPARE(login->currentUrl(), at("/before"));
            QCOMPARE(login->infoText(), kLoaded);
        } else {
            QCOMPARE(loads.size(), 1);
            // loadRequested carries the normalized address as its first argument.
            QCOMPARE(loads.first().first().toUrl(), QUrl(loaded));
            // The field changes only as the web view starts the page.
            QTRY_COMPARE_WITH_TIMEOUT(login->addressText(), loaded, 20000);
        }
        closeSheet();
    }

    void redirectShowsTheLastFinishedAddress() {
        // "/redirect" answers with a redirect to "/landing".
        homePage->downloadForm()->setLinkText(at("/redirect"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        // The reported address is where the redirect ended, not what was opened.
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, at("/landing")), 20000);
        QCOMPARE(item("siteAddressField")->property("text").toString(), at("/landing"));
        QMetaObject::invokeMethod(item("siteDoneButton"), "clicked");
        QCOMPARE(homePage->statusText(), QStringLiteral("Site session saved for ") +
                                             at("/landing") +
                                             QStringLiteral(". Analyze or download again."));
        QTRY_VERIFY(!homePage->siteLogin());
    }

    void failingLoadShowsTheWebViewError() {
        homePage->downloadForm()->setLinkText(QString());
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, at("/start")), 20000);
        // Loopback port 9 is expected to refuse connections, so the load fails.
        typeAndOpen(QStringLiteral("http://127.0.0.1:9/closed"));
        QTRY_VERIFY_WITH_TIMEOUT(!login->pageLoading() && login->infoText() != kLoaded, 20000);
        // Expects text such as "The … (WebView error N: reason", where N may be negative.
        QVERIFY2(QRegularExpression(QStringLiteral("^The [^()]+ \\(WebView error -?\\d+: \\S"))
                     .match(login->infoText())
                     .hasMatch(),
                 qPrintable(login->infoText()));
        // The field keeps the address that failed rather than going back to the last page.
        QCOMPARE(login->addressText(), QStringLiteral("http://127.0.0.1:9/closed"));
        closeSheet();
    }

    // The first page sets three cookies on site.test; the second, on sub.site.test, adds two more.
    void exportsTheSiteCookiesInTheNetscapeFormat() {
        homePage->downloadForm()->setLinkText(siteAt("site.test", "/set-cookies"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("site.test", "/set-cookies")), 20000);
        typeAndOpen(siteAt("sub.site.test", "/set-sub-cookies"));
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("sub.site.test", "/set-sub-cookies")),
                                 20000);

        // Listed in the sorted order cookieLines produces.
        const QStringList expected{
            fields("#HttpOnly_site.test", "/", 0, "token"),
            fields(".site.test", "/", kExpiry, "wide"),
            fields("site.test", "/", 0, "visit"),
            fields("site.test", "/", kExpiry, "keep"),
            fields("sub.site.test", "/account", 0, "sub"),
        };
        // Retried because the file is written as cookies arrive, before any Done.
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(cookieLines(readFile(exportedFile()))), expected, 20000);
        // Values are checked in the same sorted order, without printing them.
        QVERIFY2((valuesOf(cookieLines(readFile(exportedFile()))) ==
                  QList<QByteArray>{kTokenValue, kWideValue, kVisitValue, kKeepValue, kSubValue}),
                 "the exported cookie values differ from the site's");
        QVERIFY(readFile(exportedFile()).startsWith("# Netscape HTTP Cookie File\n"));
        QCOMPARE(modeOf(exportedFile()), 0600);

        // Done writes the file too, whole and owner-only.
        QMetaObject::invokeMethod(item("siteDoneButton"), "clicked");
        // Right after Done, with no retry, the file must hold the same lines.
        QCOMPARE(fieldsOf(cookieLines(readFile(exportedFile()))), expected);
        QCOMPARE(modeOf(exportedFile()), 0600);
        QTRY_VERIFY(!homePage->siteLogin());
    }

    // The profile and the file carry over from the earlier tests. "keep" is deleted, while "sub"
    // from the previous test remains.
    void removedCookieLeavesTheFile() {
        homePage->downloadForm()->setLinkText(siteAt("site.test", "/drop-keep"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("site.test", "/drop-keep")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(fieldsOf(cookieLines(readFile(exportedFile()))),
                                  (QStringList{
                                      fields("#HttpOnly_site.test", "/", 0, "token"),
                                      fields(".site.test", "/", kExpiry, "wide"),
                                      fields("site.test", "/", 0, "visit"),
                                      fields("sub.site.test", "/account", 0, "sub"),
                                  }),
                                  20000);
        closeSheet();
    }

    // A cookie file that cannot be written is reported in the file system's words, not as a
    // site that wants a sign-in (its path has "cookies" in it).
    void doneReportsAFileThatCannotBeWritten() {
        homePage->downloadForm()->setLinkText(siteAt("site.test", "/set-cookies"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("site.test", "/set-cookies")), 20000);
        // Waits for the export, then puts a folder where the file goes so the Done write must
        // fail.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(exportedFile()), 20000);
        // A folder where the file goes.
        QVERIFY(QFile::remove(exportedFile()));
        QVERIFY(QDir().mkpath(exportedFile()));
        QMetaObject::invokeMethod(item("siteDoneButton"), "clicked");
        const QString shown = homePage->statusText();
        // The status must be the file system's error naming the path, not a sign-in message.
        QVERIFY2(shown.startsWith(QStringLiteral("FileSystemException: ")), qPrintable(shown));
        QVERIFY2(shown.contains(exportedFile()), qPrintable(shown));
        QTRY_VERIFY(!homePage->siteLogin());
        // Out of the way, the next Done writes it.
        QVERIFY(QDir(exportedFile()).removeRecursively());
        login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("site.test", "/set-cookies")), 20000);
        QMetaObject::invokeMethod(item("siteDoneButton"), "clicked");
        QVERIFY(homePage->statusText().startsWith(QStringLiteral("Site session saved for ")));
        QVERIFY(QFileInfo(exportedFile()).isFile());
        QTRY_VERIFY(!homePage->siteLogin());
    }

    void forgetSignInsClearsTheSessions() {
        homePage->downloadForm()->setLinkText(siteAt("site.test", "/before-forget"));
        SiteLogin *login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("site.test", "/before-forget")), 20000);
        // Confirms that the site received the session cookie before anything is forgotten.
        QVERIFY(requestFor("/before-forget").headers.value("cookie").contains("visit="));

        QMetaObject::invokeMethod(item("siteForgetButton"), "clicked");
        QObject *dialog = item<QObject>("siteForgetDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        // Forget only opens the dialog, so the file must still exist.
        QVERIFY(QFile::exists(exportedFile())); // nothing happens before the confirmation
        QMetaObject::invokeMethod(dialog, "accept");
        QCOMPARE(homePage->statusText(), QStringLiteral("Site sessions cleared"));
        // Accepting clears the sessions and deletes the exported file at once.
        QVERIFY(!QFile::exists(exportedFile()));
        QTRY_VERIFY(!homePage->siteLogin());

        // The site no longer receives the cookies, and nothing brings the file back.
        homePage->downloadForm()->setLinkText(siteAt("site.test", "/after-forget"));
        login = openSheet();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, siteAt("site.test", "/after-forget")), 20000);
        // Checking the path first proves that a request was found, since a miss returns an empty
        // default. Only then is the missing cookie header meaningful.
        QCOMPARE(requestFor("/after-forget").path, QByteArray("/after-forget"));
        QVERIFY(!requestFor("/after-forget").headers.contains("cookie"));
        closeSheet();
        // Browsing with no cookies and closing without Done leaves no file behind.
        QVERIFY(!QFile::exists(exportedFile()));
    }
};

// The flag is set before SiteWebEngine::prepareApplication and the application object, so the web
// engine sees it when it starts.
int main(int argc, char *argv[]) {
    // Every host name the web engine looks up is this machine: the loopback site answers for
    // "site.test" and its subdomains, and nothing leaves it.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--host-resolver-rules=\"MAP * 127.0.0.1\"");
    SiteWebEngine::prepareApplication();
    QGuiApplication app(argc, argv);
    // The test object is built after the application because its members load the app's views.
    TestSiteLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sitelogin.moc"
