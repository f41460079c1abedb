#pragma once

#include "app/AboutActions.h"
#include "app/QuitGuard.h"
#include "app/SettingsScreen.h"
#include "app/SettingsSheets.h"
#include "download_page/DownloadForm.h"
#include "download_page/LinkIntake.h"
#include "history/HistoryScreen.h"
#include "page_services/StatusLine.h"
#include "queue/QueueScreen.h"
#include "site_login/SiteLogin.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class DesktopNotifier;
class DownloadControlsWatcher;
class DownloadEngine;
class SiteProfile;
class StatusLine;

// The home page: owns the engine, the start-up flow and the status line, and hands each screen
// its own state object. The views only draw these objects and forward clicks.
class HomePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Page currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool engineReady READ engineReady NOTIFY engineReadyChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool updateEngineEnabled READ updateEngineEnabled NOTIFY updateEngineEnabledChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(StatusLine::Kind statusKind READ statusKind NOTIFY statusTextChanged)
    // The installed engine program's version; empty while unknown.
    Q_PROPERTY(QString engineVersion READ engineVersion NOTIFY engineVersionChanged)
    // The installed JavaScript runtime's version; "Off" when the setting turns the runtime off,
    // empty while unknown.
    Q_PROPERTY(QString runtimeVersion READ runtimeVersion NOTIFY runtimeVersionChanged)
    // The version of the ffmpeg program the engine merges video and audio with, "Not found"
    // when start-up found none; empty while unknown.
    Q_PROPERTY(QString ffmpegVersion READ ffmpegVersion NOTIFY ffmpegVersionChanged)
    Q_PROPERTY(DownloadForm *downloadForm READ downloadForm CONSTANT)
    Q_PROPERTY(LinkIntake *linkIntake READ linkIntake CONSTANT)
    Q_PROPERTY(QueueScreen *queue READ queue CONSTANT)
    Q_PROPERTY(HistoryScreen *history READ history CONSTANT)
    Q_PROPERTY(SettingsSheets *settings READ settings CONSTANT)
    Q_PROPERTY(SettingsScreen *settingsScreen READ settingsScreen CONSTANT)
    Q_PROPERTY(AboutActions *about READ about CONSTANT)
    // What closing the window does while downloads run.
    Q_PROPERTY(QuitGuard *quitGuard READ quitGuard CONSTANT)
    // The open Site Login sheet's state; null while the sheet is closed.
    Q_PROPERTY(SiteLogin *siteLogin READ siteLogin NOTIFY siteLoginChanged)
public:
    // The page in the content area, chosen in the side menu.
    enum class Page { Download, History, About, Settings };
    Q_ENUM(Page)

    explicit HomePage(QObject *parent = nullptr);
    ~HomePage() override;

    Page currentPage() const { return m_currentPage; }
    // A value outside the enumeration shows the Download page.
    void setCurrentPage(Page page);
    bool engineReady() const { return m_engineReady; }
    bool busy() const { return m_busy; }
    bool updateEngineEnabled() const { return !m_busy; }
    QString statusText() const;
    StatusLine::Kind statusKind() const;
    QString engineVersion() const;
    QString runtimeVersion() const;
    QString ffmpegVersion() const;

    DownloadForm *downloadForm() const { return m_downloadForm; }
    LinkIntake *linkIntake() const { return m_linkIntake; }
    QueueScreen *queue() const { return m_queue; }
    HistoryScreen *history() const { return m_history; }
    SettingsSheets *settings() const { return m_settings; }
    SettingsScreen *settingsScreen() const { return m_settingsScreen; }
    AboutActions *about() const { return m_about; }
    QuitGuard *quitGuard() const { return m_quitGuard; }
    SiteLogin *siteLogin() const { return m_siteLogin; }
    DownloadEngine *engine() const { return m_engine; }

    // Flows; each reads top to bottom and stops without touching state once the page is gone.
    QCoro::Task<> runStartup();
    QCoro::Task<> updateEngine();

    // Entry points for the views (fire and forget).
    Q_INVOKABLE void startUpdateEngine();
    // Opens the Site Login sheet on the first link of the link box, or on the search start page
    // when it holds none.
    Q_INVOKABLE void openSiteLogin();

signals:
    void currentPageChanged();
    void engineReadyChanged();
    void engineVersionChanged();
    void runtimeVersionChanged();
    void ffmpegVersionChanged();
    void busyChanged();
    void updateEngineEnabledChanged();
    void statusTextChanged();
    void siteLoginChanged();

private:
    QCoro::Task<> prepareEngine();
    QCoro::Task<> fetchLatestEngine();
    void setEngineReady(bool ready);
    void setBusy(bool busy);
    void watchDownloadControls();
    void onMessage(const QString &text);

    DownloadEngine *m_engine;
    StatusLine *m_status;
    DownloadForm *m_downloadForm;
    LinkIntake *m_linkIntake;
    QueueScreen *m_queue;
    HistoryScreen *m_history;
    SettingsSheets *m_settings;
    AboutActions *m_about;
    QuitGuard *m_quitGuard;
    SiteProfile *m_siteProfile;
    DesktopNotifier *m_notifier;
    SettingsScreen *m_settingsScreen;
    SiteLogin *m_siteLogin = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    // The subscription to the remote download switch; one per page, replaced on each start-up run.
    DownloadControlsWatcher *m_controlsWatcher = nullptr;
    Page m_currentPage = Page::Download;
    bool m_engineReady = false;
    bool m_busy = true;
    // The start-up notice that ffmpeg is missing has been shown (it is shown once).
    bool m_ffmpegNoticeShown = false;
    bool m_queueNoticeShown = false;
};
