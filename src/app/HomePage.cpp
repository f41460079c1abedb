#include "HomePage.h"

#include "app/StatusLine.h"
#include "download_manager/DownloadEngine.h"

#include <QPointer>

HomePage::HomePage(QObject *parent)
    : QObject(parent)
    , m_engine(new DownloadEngine)
    , m_status(new StatusLine(QStringLiteral("Activating engine..."), this))
    , m_downloadForm(new DownloadForm(m_engine, m_status, this))
    , m_queue(new QueueScreen(m_engine, m_status, this))
    , m_history(new HistoryScreen(m_engine, m_status, this))
    , m_settings(new SettingsSheets(
          m_status, [this] { return runStartup(); }, this))
    , m_about(new AboutActions(m_status, this)) {
    connect(m_status, &StatusLine::textChanged, this, &HomePage::statusTextChanged);
    connect(m_engine, &DownloadEngine::engineVersionChanged, this, &HomePage::engineVersionChanged);
    m_subscriptions.append(
        connect(m_engine, &DownloadEngine::jobsPublished, m_queue, &QueueScreen::applyJobs));
    m_subscriptions.append(connect(m_engine, &DownloadEngine::historyPublished, m_history,
                                   &HistoryScreen::applyHistory));
    m_subscriptions.append(connect(m_engine, &DownloadEngine::message, this, &HomePage::onMessage));
    runStartup();
}

HomePage::~HomePage() {
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_engine->dispose();
    // Running jobs and updates keep the engine until they end.
    m_engine->releaseWhenIdle();
}

QString HomePage::statusText() const {
    return m_status->text();
}

QString HomePage::engineVersion() const {
    return m_engine->engineVersion();
}

void HomePage::setCurrentPage(Page page) {
    switch (page) {
    case Page::Download:
    case Page::History:
    case Page::About:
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
    m_status->showError(text);
}

QCoro::Task<> HomePage::runStartup() {
    setBusy(true);
    return m_status->runAction(this, prepareEngine(), {}, [this] { setBusy(false); });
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
    m_status->show(m_engine->restoredPreviousEngine()
                       ? QStringLiteral("Engine activated: the installed engine did not start, so "
                                        "the previous version was put back")
                       : QStringLiteral("Engine activated"));
}

void HomePage::watchDownloadControls() {
    // The switch counts as on and answered until the cloud document can be followed.
    m_downloadForm->setDownloadControls(true, true);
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
    setEngineReady(true);
    m_status->show(QStringLiteral("Engine updated"));
}

void HomePage::startUpdateEngine() {
    updateEngine();
}

void HomePage::openSiteLogin() {
    m_status->show(QStringLiteral("Site Login is not ready yet."));
}
