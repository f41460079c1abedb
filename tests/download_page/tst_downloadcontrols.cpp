// The remote download switch on the home page: the banner flag and the refused actions follow
// the cloud document, which a loopback server plays.
#include "app/HomePage.h"

#include "FakeEngine.h"
#include "Fixtures.h"
#include "LoopbackServer.h"
#include "cloud/CloudProject.h"
#include "cloud/DownloadControlsWatcher.h"
#include "download_manager/DownloadEngine.h"

#include <QTest>

// The fake engine body defined with the Download page scripts; with it a successful analysis ends
// on the kAnalysed status line.
extern const QByteArray kPageEngine;

namespace {

// The status line each refused analysis, queueing or thumbnail download is expected to show while
// the remote switch is off.
const QString kRefusal =
    QStringLiteral("Google-related downloads are currently disabled by admin.");
const QString kAnalysed = QStringLiteral("2 quality choices ready");
const QString kFamilyLink = QStringLiteral("https://www.youtube.com/watch?v=1");

// Builds the document the loopback server serves: a 200 reply whose single boolean field carries
// `enabled`, so false gives a booleanValue of false.
HttpReply switchDocument(bool enabled) {
    return HttpReply::text(200, R"({"fields":{"googleDownloadsEnabled":{"booleanValue":)" +
                                    QByteArray(enabled ? "true" : "false") + "}}}");
}

// Makes the app's default cloud project, or none, for the life of the object.
struct ScopedProject {
    // With configured false the options stay empty, so CloudProject::start is called with no key
    // and no project id.
    explicit ScopedProject(bool configured) {
        Settings::CloudOptions options;
        if (configured) {
            options.apiKey = QStringLiteral("key");
            options.projectId = QStringLiteral("p");
        }
        start(options);
    }
    // Starting again with empty options on destruction keeps one test's project from reaching the
    // next test.
    ~ScopedProject() { start({}); }
    static void start(const Settings::CloudOptions &options) {
        // Failures of CloudProject::start are swallowed, so a project that cannot start never
        // throws out of the constructor or destructor.
        try {
            await(CloudProject::start(options));
        } catch (...) {
        }
    }
};

// A home page with a fake engine, whose cloud project reads the switch from `reply`.
struct ControlsSetup {
    TempHome home;
    ScopedEnv release{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
    HttpReply reply;
    // The handler reads `reply` on each request, so assigning setup.reply mid-test changes what
    // the next poll sees; `reply` is declared first so it exists before the server can answer.
    LoopbackServer server{[this](const HttpRequest &) { return reply; }};
    // Members start in declaration order, so the base url and poll interval are set before
    // `project` starts the cloud project.
    ScopedEnv base{"VIDLARK_CLOUD_BASE_URL", server.base()};
    // A tiny poll interval lets each switch change show up well within the QTRY timeouts.
    ScopedEnv poll{"VIDLARK_CLOUD_POLL_SECONDS", "0.001"};
    ScopedProject project;
    std::unique_ptr<HomePage> page;

    explicit ControlsSetup(HttpReply first, bool configured = true)
        : reply(std::move(first))
        , project(configured) {
        placeEngine(home.supportDir(), fakeEngineScript(kPageEngine));
        page = std::make_unique<HomePage>();
        // Waits up to a minute for the page's start-up to finish before any test acts on the form.
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 60000);
    }
    DownloadForm *form() const { return page->downloadForm(); }
    // Sets the link text, awaits the action and returns the page's status line, which tests
    // compare with kRefusal or kAnalysed.
    QString analyse(const QString &text) {
        form()->setLinkText(text);
        await(form()->analyseFirstLink());
        return page->statusText();
    }
    QString queue(const QString &text) {
        form()->setLinkText(text);
        await(form()->queueDownloads());
        return page->statusText();
    }
};

} // namespace

class TestDownloadControls : public QObject {
    Q_OBJECT
private slots:
    void beforeTheFirstAnswerNothingIsRefused() {
        HttpReply slow;
        // A reply that never answers keeps the switch unread, so nothing may be refused yet.
        slow.hang = true;
        ControlsSetup setup(slow);
        // Waits until a request is pending, so the checks below run while the switch is still
        // unknown.
        QTRY_VERIFY(!setup.server.requests().isEmpty());
        QVERIFY(!setup.form()->downloadsBlocked());
        QCOMPARE(setup.analyse(kFamilyLink), kAnalysed);
    }

    void switchFollowsTheDocumentWhileTheAppRuns() {
        ControlsSetup setup(switchDocument(false));
        QTRY_VERIFY_WITH_TIMEOUT(setup.form()->downloadsBlocked(), 20'000);
        QCOMPARE(setup.analyse(kFamilyLink), kRefusal);
        QCOMPARE(setup.queue(kFamilyLink), kRefusal);

        // A switch that cannot be read counts as on; once read again it is off again.
        setup.reply = HttpReply::text(403, "{}");
        QTRY_VERIFY_WITH_TIMEOUT(!setup.form()->downloadsBlocked(), 20'000);
        setup.reply = switchDocument(false);
        QTRY_VERIFY_WITH_TIMEOUT(setup.form()->downloadsBlocked(), 20'000);

        // Turning the switch back on must allow both analysing and queueing again.
        setup.reply = switchDocument(true);
        QTRY_VERIFY_WITH_TIMEOUT(!setup.form()->downloadsBlocked(), 20'000);
        QCOMPARE(setup.analyse(kFamilyLink), kAnalysed);
        QCOMPARE(setup.queue(kFamilyLink), QStringLiteral("Queued 1 download(s)"));
    }

    void oneFamilyLinkRefusesTheWholeBatch() {
        ControlsSetup setup(switchDocument(false));
        QTRY_VERIFY_WITH_TIMEOUT(setup.form()->downloadsBlocked(), 20'000);
        // One ordinary link followed by one family link; the refusal covers the whole batch and no
        // job is queued.
        const QString batch = QStringLiteral("https://a.example.com/1 ") + kFamilyLink;
        QCOMPARE(setup.analyse(batch), kRefusal);
        QCOMPARE(setup.queue(batch), kRefusal);
        QVERIFY(setup.page->engine()->jobs().isEmpty());
    }

    void thumbnailOnAFamilyHostIsRefusedWhileThePageIsNot() {
        ControlsSetup setup(switchDocument(false));
        QTRY_VERIFY_WITH_TIMEOUT(setup.form()->downloadsBlocked(), 20'000);
        // The page's own link passes; only the thumbnail url swapped in below is refused.
        QCOMPARE(setup.analyse(QStringLiteral("https://page.example.com/watch")), kAnalysed);
        MediaInfo info = *setup.form()->mediaInfo();
        info.thumbnail = QStringLiteral("https://i.ytimg.com/vi/1/hq.jpg");
        setup.form()->showMedia(info);
        await(setup.form()->downloadThumbnail());
        QCOMPARE(setup.page->statusText(), kRefusal);
        QCOMPARE(setup.queue(QStringLiteral("https://page.example.com/watch")),
                 QStringLiteral("Queued 1 download(s)"));
    }

    void withoutAProjectNothingIsRead() {
        ControlsSetup setup(switchDocument(false), false);
        QVERIFY(!setup.form()->downloadsBlocked());
        // No watcher child and no request reaching the server show the switch is never read.
        QVERIFY(setup.page->findChildren<DownloadControlsWatcher *>().isEmpty());
        QVERIFY(setup.server.requests().isEmpty());
    }

    void startingAgainKeepsOneSubscription() {
        ControlsSetup setup(switchDocument(false));
        QTRY_VERIFY_WITH_TIMEOUT(setup.form()->downloadsBlocked(), 20'000);
        // Running start-up again must not add a second watcher, and the blocked state must stay.
        await(setup.page->runStartup());
        QCOMPARE(setup.page->findChildren<DownloadControlsWatcher *>().size(), 1);
        QVERIFY(setup.form()->downloadsBlocked());
    }
};

QTEST_GUILESS_MAIN(TestDownloadControls)
#include "tst_downloadcontrols.moc"
