#include "app/HomePage.h"

#include "app/QuitSignals.h"
#include "base/Settings.h"
#include "cloud/CloudProject.h"
#include "cloud/DownloadControlsWatcher.h"
#include "desktop/DesktopNotifier.h"
#include "download_manager/DownloadEngine.h"
#include "links/LinkExtractor.h"
#include "messages/Messages.h"
#include "page_services/SharedNetwork.h"
#include "page_services/StatusLine.h"
#include "site_login/SiteProfile.h"

#include <QCoreApplication>
#include <QPointer>

HomePage::HomePage(QObject *parent)
    : QObject(parent)
    , m_engine(new DownloadEngine)
    , m_status(new StatusLine(tr("Activating engine..."), this))
    , m_downloadForm(new DownloadForm(m_engine, m_status, this))
    , m_linkIntake(new LinkIntake(m_downloadForm, this))
    , m_queue(new QueueScreen(m_engine, m_status, this))
    , m_history(new HistoryScreen(m_engine, m_status, this))
    , m_settings(new SettingsSheets(
          m_status, [this] { return runStartup(); }, this))
    , m_about(new AboutActions(m_status, this))
    , m_quitGuard(new QuitGuard(
          {.downloadsUnfinished = [this] { return m_engine->hasUnfinishedDownloads(); },
           .stopDownloads = [this] { return m_engine->shutdown(); },
           // Once the current event has been handled: the window may be closing.
           .quit =
               [] {
                   QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
               }},
          this))
    , m_siteProfile(new SiteProfile(this))
    , m_notifier(new DesktopNotifier(this))
    , m_settingsScreen(new SettingsScreen(m_engine, m_downloadForm, m_linkIntake, m_notifier,
                                          m_settings, m_status, this)) {
    connect(m_status, &StatusLine::textChanged, this, &HomePage::statusTextChanged);
    connect(m_engine, &DownloadEngine::engineVersionChanged, this, &HomePage::engineVersionChanged);
    connect(m_engine, &DownloadEngine::runtimeVersionChanged, this,
            &HomePage::runtimeVersionChanged);
    // Links pasted or dropped on another page are shown in the box they went into.
    connect(m_linkIntake, &LinkIntake::linksReceived, this,
            [this] { setCurrentPage(Page::Download); });
    connect(m_engine, &DownloadEngine::ffmpegChanged, this, &HomePage::ffmpegVersionChanged);
    m_subscriptions.append(
        connect(m_engine, &DownloadEngine::jobsPublished, m_queue, &QueueScreen::applyJobs));
    m_subscriptions.append(
        connect(m_engine, &DownloadEngine::jobsPublished, m_notifier, &DesktopNotifier::applyJobs));
    m_subscriptions.append(connect(m_engine, &DownloadEngine::downloadsDirReady, m_settingsScreen,
                                   &SettingsScreen::setDefaultFolder));
    m_subscriptions.append(connect(m_engine, &DownloadEngine::historyPublished, m_history,
                                   &HistoryScreen::applyHistory));
    m_subscriptions.append(connect(m_engine, &DownloadEngine::message, this, &HomePage::onMessage));
    // The runtime's news comes from work nobody waits for: it does not replace an action's
    // result, and its failure stays until an action reports.
    m_subscriptions.append(connect(m_engine, &DownloadEngine::runtimeDone, this,
                                   [this](const QString &notice, bool failed) {
                                       if (notice.isEmpty())
                                           return;
                                       if (failed)
                                           m_status->showProblemNotice(notice);
                                       else
                                           m_status->showNotice(notice);
                                   }));
    // SIGTERM and SIGINT stop the downloads as "Quit" does, without asking.
    QuitSignals::instance()->setHandler([this] { m_quitGuard->quit(); });
    runStartup();
}

HomePage::~HomePage() {
    QuitSignals::instance()->setHandler({});
    // No read of the remote switch outlives the page, and none reaches the form while it goes.
    delete m_controlsWatcher;
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_engine->dispose();
    // Running jobs and updates keep the engine until they end.
    m_engine->releaseWhenIdle();
}

StatusLine::Kind HomePage::statusKind() const {
    return m_status->kind();
}

QString HomePage::statusText() const {
    return m_status->text();
}

QString HomePage::engineVersion() const {
    return m_engine->engineVersion();
}

QString HomePage::runtimeVersion() const {
    if (!Settings::jsRuntimeEnabled())
        return tr("Off");
    return m_engine->runtimeVersion();
}

QString HomePage::ffmpegVersion() const {
    if (!m_engine->ffmpegLookedFor())
        return {};
    return m_engine->ffmpeg().found() ? m_engine->ffmpeg().version : tr("Not found");
}

void HomePage::setCurrentPage(Page page) {
    switch (page) {
    case Page::Download:
    case Page::History:
    case Page::About:
    case Page::Settings:
        break;
    default:
        page = Page::Download;
    }
    if (m_currentPage == page)
        return;
    m_currentPage = page;
    emit currentPageChanged();
}

void HomePage::setEngineReady(bool ready) {
    if (m_engineReady == ready)
        return;
    m_engineReady = ready;
    m_downloadForm->setEngineReady(ready);
    emit engineReadyChanged();
}

void HomePage::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
    emit updateEngineEnabledChanged();
}

void HomePage::onMessage(const QString &text) {
    // While start-up or "Update engine" runs, the engine reports on it; otherwise the message
    // comes from work of its own (the update started in the background at start-up).
    if (m_busy)
        m_status->showError(text);
    else
        m_status->showNotice(friendlyMessage(text));
}

QCoro::Task<> HomePage::runStartup() {
    setBusy(true);
    // Its reports are progress: a later background notice may replace them.
    return m_status->runAction(this, prepareEngine(), {}, [this] {
        setBusy(false);
        m_status->release();
    });
}

QCoro::Task<> HomePage::prepareEngine() {
    QPointer<HomePage> self(this);
    try {
        m_settings->loadBridgeUrl();
        watchDownloadControls();
        co_await m_engine->initialize();
    } catch (...) {
        // The buttons that need the engine stay off until an update succeeds.
        if (self)
            setEngineReady(false);
        throw;
    }
    if (!self)
        co_return;
    m_queue->applyJobs(m_engine->jobs());
    m_history->applyHistory(m_engine->history());
    setEngineReady(true);
    QString activated = m_engine->restoredPreviousEngine()
                            ? tr("Engine activated: the installed engine did not start, so the "
                                 "previous version was put back")
                            : tr("Engine activated");
    // Without ffmpeg, the first start-up says so, right after the activation.
    StatusLine::Kind kind = StatusLine::Kind::Done;
    if (const QString notice = m_engine->ffmpegNotice();
        !notice.isEmpty() && !m_ffmpegNoticeShown) {
        m_ffmpegNoticeShown = true;
        activated += QStringLiteral(". ") + notice;
        kind = StatusLine::Kind::Problem;
    }
    // So does a queue file that could not be read, once.
    if (const QString notice = m_engine->queueNotice(); !notice.isEmpty() && !m_queueNoticeShown) {
        m_queueNoticeShown = true;
        activated += QStringLiteral(". ") + notice;
        kind = StatusLine::Kind::Problem;
    }
    m_status->show(activated, kind);
}

void HomePage::watchDownloadControls() {
    delete m_controlsWatcher;
    m_controlsWatcher = nullptr;
    const std::optional<Settings::CloudOptions> project = CloudProject::defaultProject();
    if (!project) {
        // Without a cloud project the switch is on, and that is its answer.
        m_downloadForm->setDownloadControls(true, true);
        return;
    }
    m_controlsWatcher = new DownloadControlsWatcher(sharedNetworkAccess(), *project,
                                                    Settings::cloudBaseUrl(), this);
    m_controlsWatcher->setPollInterval(Settings::cloudPollInterval());
    connect(m_controlsWatcher, &DownloadControlsWatcher::snapshot, this,
            [this](const QJsonObject &fields) {
                m_downloadForm->setDownloadControls(
                    DownloadControlsWatcher::familyDownloadsEnabled(fields), true);
            });
    // A switch that cannot be read counts as on.
    connect(m_controlsWatcher, &DownloadControlsWatcher::failed, this,
            [this] { m_downloadForm->setDownloadControls(true, true); });
    m_controlsWatcher->start();
}

QCoro::Task<> HomePage::updateEngine() {
    setBusy(true);
    return m_status->runAction(this, fetchLatestEngine(), {}, [this] { setBusy(false); });
}

QCoro::Task<> HomePage::fetchLatestEngine() {
    QPointer<HomePage> self(this);
    co_await m_engine->fetchEngine();
    if (!self)
        co_return;
    // A history that did not load keeps the page not ready, showing why.
    m_engine->requireHistoryLoaded();
    setEngineReady(true);
    m_status->show(tr("Engine updated"));
}

void HomePage::startUpdateEngine() {
    updateEngine();
}

void HomePage::openSiteLogin() {
    if (m_siteLogin)
        m_siteLogin->sheetClosed();
    // The browser's web engine loads now, the first time.
    if (!m_siteProfile->webProfile()) {
        //: %1 is the technical reason, as the system gives it.
        m_status->show(
            tr("The sign-in browser could not be started: %1").arg(m_siteProfile->loadFailure()),
            StatusLine::Kind::Error);
        return;
    }
    const QStringList links = extractLinks(m_downloadForm->linkText());
    const QString start = links.isEmpty() ? Settings::searchStartPage() : links.first();
    auto *login = new SiteLogin(start, m_siteProfile, m_status, this);
    connect(login, &SiteLogin::closed, this, [this, login] {
        if (m_siteLogin == login) {
            m_siteLogin = nullptr;
            emit siteLoginChanged();
        }
        login->deleteLater();
    });
    m_siteLogin = login;
    emit siteLoginChanged();
}
