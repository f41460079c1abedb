// End to end with the real engine: a loopback site whose media page and media file refuse
// anyone without its sign-in cookie. Before the user signs in, the analysis fails with the
// site-access text; after signing in through the Site Login sheet and tapping Done, the
// analysis succeeds and the download completes.
#include "app/Application.h"
#include "app/HomePage.h"
#include "download_manager/DownloadEngine.h"
#include "engine/RunCookies.h"
#include "site_login/SiteLogin.h"
#include "site_login/SiteWebEngine.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

const QString kSiteAccess = QStringLiteral(
    "This link needs site access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, "
    "open/play the video once, then try again. The desktop engine will reuse that browser "
    "session automatically.");
const QString kBlocked = QStringLiteral(
    "The site blocked access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, open/play "
    "the video once, then try again. The desktop engine will reuse that browser session "
    "automatically.");

// The session the site hands out at sign-in; never printed.
const QByteArray kSession = "member-5e0c2b9a71";

HttpReply html(const QByteArray &body) {
    HttpReply reply;
    reply.body = "<!doctype html><html>" + body + "</html>";
    reply.headers.emplaceBack("Content-Type", "text/html");
    return reply;
}

// A members-only site: /login has the sign-in form, /signin sets the session cookie, and the
// media page /watch and its file /media/clip.mp4 answer 403 without that cookie.
class MembersSite {
public:
    explicit MembersSite(QByteArray clip)
        : m_clip(std::move(clip)) {}

    QString url(const char *path) const { return server.url(QString::fromLatin1(path)); }
    // How many requests for the media file carried the session.
    int signedInMediaRequests() const { return m_signedInMedia; }

    LoopbackServer server{[this](const HttpRequest &request) { return answer(request); }};

private:
    HttpReply answer(const HttpRequest &request) {
        const QByteArray path = request.path.split('?').first();
        bool signedIn = false;
        for (const QByteArray &pair : request.headers.value("cookie").split(';'))
            signedIn = signedIn || pair.trimmed() == "member=" + kSession;
        if (path == "/login")
            return html("<head><title>Sign in</title></head><body><form action=\"/signin\">"
                        "<input name=\"user\"><input name=\"password\" type=\"password\">"
                        "<button type=\"submit\">Sign in</button></form></body>");
        if (path == "/signin") {
            const QUrlQuery query(QString::fromUtf8(request.path.mid(path.size() + 1)));
            if (query.queryItemValue(QStringLiteral("user")) != u"ada" ||
                query.queryItemValue(QStringLiteral("password")) != u"lovelace")
                return HttpReply::text(403, "Forbidden");
            HttpReply reply = HttpReply::redirect("/watch");
            reply.headers.emplaceBack("Set-Cookie", "member=" + kSession + "; Path=/; HttpOnly");
            return reply;
        }
        if (path == "/watch") {
            if (!signedIn)
                return HttpReply::text(403, "Forbidden");
            return html("<head><title>Members clip</title></head><body>"
                        "<video controls src=\"/media/clip.mp4\"></video></body>");
        }
        if (path == "/media/clip.mp4") {
            if (!signedIn)
                return HttpReply::text(403, "Forbidden");
            ++m_signedInMedia;
            return LoopbackServer::fileReply(request, m_clip, "video/mp4");
        }
        return HttpReply::text(404, "Not Found");
    }

    QByteArray m_clip;
    int m_signedInMedia = 0;
};

QByteArray makeClip(const QString &folder) {
    return makeTestClip(folder + QStringLiteral("/clip.mp4"),
                        TestClip{.size = QStringLiteral("320x240"), .seconds = 2});
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT
private:
    TempHome home;
    ReleaseServer release;
    ScopedEnv releaseUrl{"VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8()};
    QTemporaryDir media;
    std::unique_ptr<MembersSite> site;
    LoadedApp loaded;
    QQuickWindow *window = nullptr;
    HomePage *homePage = nullptr;
    // Every text the status line and the job rows showed.
    QStringList shown;

    template <typename T = QQuickItem> T *item(const char *name) {
        return findNamed<T>(window->contentItem(), name);
    }
    bool finishedAt(SiteLogin *login, const QString &url) {
        return login->currentUrl() == url && !login->pageLoading() &&
               login->infoText().startsWith(QStringLiteral("Loaded."));
    }
    QString exportedFile() const { return RunCookies::exportedFile(home.supportDir()); }

private slots:
    void initTestCase() {
        if (systemEngine().isEmpty())
            QSKIP("the system's yt-dlp is not installed");
        site = std::make_unique<MembersSite>(makeClip(media.path()));
        setUpApplication();
        QVERIFY(loaded.load());
        window = loaded.window;
        homePage = loaded.waitForPage();
        QVERIFY(homePage);
        QTRY_VERIFY_WITH_TIMEOUT(!homePage->busy(), 60000);
        QVERIFY(homePage->engineReady());
        connect(homePage, &HomePage::statusTextChanged, this,
                [this] { shown << homePage->statusText(); });
        connect(homePage->engine(), &DownloadEngine::jobsPublished, this,
                [this](const JobList &jobs) {
                    for (const DownloadJob &job : jobs)
                        shown << job.status << job.error.value_or(QString());
                });
    }

    void refusedBeforeSignIn() {
        homePage->downloadForm()->setLinkText(site->url("/watch"));
        await(homePage->downloadForm()->analyseFirstLink());
        QVERIFY(!homePage->downloadForm()->hasMedia());
        QVERIFY2(homePage->statusText() == kSiteAccess || homePage->statusText() == kBlocked,
                 qPrintable(homePage->statusText()));
    }

    void signInThroughTheSheet() {
        homePage->openSiteLogin();
        SiteLogin *login = homePage->siteLogin();
        QVERIFY(login);
        QTRY_VERIFY_WITH_TIMEOUT(item("siteWebView"), 20000);
        // The media page refuses; the user goes to the site's sign-in page.
        QTRY_VERIFY_WITH_TIMEOUT(!login->pageLoading(), 20000);
        item("siteAddressField")->setProperty("text", site->url("/login"));
        QMetaObject::invokeMethod(item("siteOpenButton"), "clicked");
        QTRY_VERIFY2_WITH_TIMEOUT(finishedAt(login, site->url("/login")),
                                  qPrintable(login->currentUrl() + u' ' + login->infoText()),
                                  20000);

        QMetaObject::invokeMethod(
            item("siteWebView"), "runJavaScript",
            Q_ARG(QString,
                  QStringLiteral("document.querySelector('input[name=user]').value = 'ada';"
                                 "document.querySelector('input[name=password]').value = "
                                 "'lovelace';"
                                 "document.forms[0].submit();")));
        // Signed in, the site sends the user back to the media page, which now opens.
        QTRY_VERIFY_WITH_TIMEOUT(finishedAt(login, site->url("/watch")), 20000);
        QMetaObject::invokeMethod(item("siteDoneButton"), "clicked");
        QCOMPARE(homePage->statusText(), QStringLiteral("Site session saved for ") +
                                             site->url("/watch") +
                                             QStringLiteral(". Analyze or download again."));
        QTRY_VERIFY(!homePage->siteLogin());
        // The sign-in is in the exported file (written on Done, or as soon as the cookie
        // arrives from the browser).
        QTRY_VERIFY_WITH_TIMEOUT(readFile(exportedFile()).contains("\tmember\t"), 20000);
    }

    void analysisAndDownloadUseTheSignIn() {
        await(homePage->downloadForm()->analyseFirstLink());
        QVERIFY2(homePage->downloadForm()->hasMedia(), qPrintable(homePage->statusText()));
        // The engine's page reader names the page's one video after the page.
        QVERIFY2(homePage->downloadForm()->mediaTitle().startsWith(QStringLiteral("Members clip")),
                 qPrintable(homePage->downloadForm()->mediaTitle()));

        await(homePage->downloadForm()->queueDownloads());
        QTRY_COMPARE_WITH_TIMEOUT(homePage->engine()->history().size(), 1, 120000);
        const HistoryEntry entry = homePage->engine()->history().first();
        QVERIFY2(QFileInfo(entry.outputFile).isFile(), qPrintable(entry.outputFile));
        QVERIFY(entry.filesize > 0);
        QVERIFY(site->signedInMediaRequests() > 0);
        // Every run's private copy has gone with it.
        QCOMPARE(QDir(home.supportDir() + QStringLiteral("/run-cookies")).entryList(QDir::Files),
                 QStringList());
    }

    void theSessionIsNeverShown() {
        QVERIFY(!shown.isEmpty());
        for (const QString &text : std::as_const(shown))
            QVERIFY2(!text.contains(QString::fromLatin1(kSession)),
                     "a status or error text holds the session cookie's value");
    }
};

int main(int argc, char *argv[]) {
    SiteWebEngine::prepareApplication();
    QGuiApplication app(argc, argv);
    TestSignIn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_signin.moc"
