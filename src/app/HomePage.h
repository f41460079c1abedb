#pragma once

#include "app/HistoryListModel.h"
#include "app/JobListModel.h"
#include "download_manager/Records.h"
#include "engine/MediaInfo.h"
#include "links/ShortLinks.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DownloadEngine;

// The state of the home page: everything the panels and side pages show, the actions behind
// their buttons and the start-up flow. The views only draw it and forward clicks.
class HomePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString linkText READ linkText WRITE setLinkText NOTIFY linkTextChanged)
    Q_PROPERTY(
        QString bridgeUrlText READ bridgeUrlText WRITE setBridgeUrlText NOTIFY bridgeUrlTextChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY changed)
    Q_PROPERTY(bool engineReady READ engineReady NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool analysing READ analysing NOTIFY changed)
    Q_PROPERTY(bool queueing READ queueing NOTIFY changed)
    Q_PROPERTY(bool audioOnly READ audioOnly WRITE setAudioOnly NOTIFY changed)
    Q_PROPERTY(bool familyDownloadsEnabled READ familyDownloadsEnabled NOTIFY changed)
    Q_PROPERTY(bool controlsLoaded READ controlsLoaded NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString folderLabel READ folderLabel CONSTANT)
    Q_PROPERTY(bool analyzeEnabled READ analyzeEnabled NOTIFY changed)
    Q_PROPERTY(bool downloadSelectedEnabled READ downloadSelectedEnabled NOTIFY changed)
    Q_PROPERTY(bool updateEngineEnabled READ updateEngineEnabled NOTIFY changed)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY mediaChanged)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY mediaChanged)
    Q_PROPERTY(QString mediaUploader READ mediaUploader NOTIFY mediaChanged)
    Q_PROPERTY(QString mediaThumbnail READ mediaThumbnail NOTIFY mediaChanged)
    Q_PROPERTY(QString mediaUrl READ mediaUrl NOTIFY mediaChanged)
    Q_PROPERTY(QVariantList qualityRows READ qualityRows NOTIFY mediaChanged)
    Q_PROPERTY(int selectedQualityIndex READ selectedQualityIndex NOTIFY mediaChanged)
    Q_PROPERTY(JobListModel *jobModel READ jobModel CONSTANT)
    Q_PROPERTY(HistoryListModel *historyModel READ historyModel CONSTANT)
    Q_PROPERTY(int jobCount READ jobCount NOTIFY jobsChanged)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY historyChanged)
    Q_PROPERTY(QString developerName READ developerName CONSTANT)
public:
    explicit HomePage(QObject *parent = nullptr);
    ~HomePage() override;

    static const QString defaultBridgeUrl;

    QString linkText() const { return m_linkText; }
    void setLinkText(const QString &text);
    QString bridgeUrlText() const { return m_bridgeUrlText; }
    void setBridgeUrlText(const QString &text);
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    bool engineReady() const { return m_engineReady; }
    bool busy() const { return m_busy; }
    bool analysing() const { return m_analysing; }
    bool queueing() const { return m_queueing; }
    bool audioOnly() const { return m_audioOnly; }
    void setAudioOnly(bool on);
    bool familyDownloadsEnabled() const { return m_familyDownloadsEnabled; }
    bool controlsLoaded() const { return m_controlsLoaded; }
    QString statusText() const { return m_statusText; }
    QString folderLabel() const { return QStringLiteral("Downloads/Vidlark"); }
    bool analyzeEnabled() const { return m_engineReady && !m_analysing; }
    bool downloadSelectedEnabled() const { return m_engineReady && !m_queueing && !m_analysing; }
    bool updateEngineEnabled() const { return !m_busy; }
    bool hasMedia() const { return m_mediaInfo.has_value(); }
    QString mediaTitle() const { return m_mediaInfo ? m_mediaInfo->title : QString(); }
    QString mediaUploader() const { return m_mediaInfo ? m_mediaInfo->uploader : QString(); }
    QString mediaThumbnail() const { return m_mediaInfo ? m_mediaInfo->thumbnail : QString(); }
    QString mediaUrl() const { return m_mediaInfo ? m_mediaInfo->url : QString(); }
    QVariantList qualityRows() const;
    int selectedQualityIndex() const;
    JobListModel *jobModel() const { return m_jobModel; }
    HistoryListModel *historyModel() const { return m_historyModel; }
    int jobCount() const { return static_cast<int>(m_jobProgress.size()); }
    int historyCount() const { return static_cast<int>(m_history.size()); }
    QString developerName() const;

    DownloadEngine *engine() const { return m_engine; }
    // The job list as last published. The page keeps only each job's id and progress (for the
    // smoothing) so that it never shares the engine's list while the engine changes it.
    JobList jobs() const;
    const HistoryList &history() const { return m_history; }
    const QHash<QString, double> &shownProgress() const { return m_shownProgress; }
    const std::optional<MediaInfo> &mediaInfo() const { return m_mediaInfo; }
    const std::optional<QualityOption> &selectedQuality() const { return m_selectedQuality; }
    void setShortLinkLimits(ShortLinkLimits limits) { m_shortLinkLimits = limits; }
    // Shows an analysis result as if it had just arrived (previews and tooling).
    void showMedia(const MediaInfo &info);

    // Flows; each reads top to bottom and stops without touching state once the page is gone.
    QCoro::Task<> runStartup();
    QCoro::Task<> updateEngine();
    QCoro::Task<> analyseFirstLink();
    QCoro::Task<> queueDownloads();
    QCoro::Task<> downloadWithOption(QualityOption option);
    QCoro::Task<> retryJob(QString jobId);
    QCoro::Task<> openHistoryFile(QString outputFile);
    QCoro::Task<> deleteHistoryEntry(QString jobId);
    QCoro::Task<> saveBridge();

    void showError(const QString &errorText);
    // One smoothing step of the drawn progress; run by the 250 ms ticker.
    void smoothProgress();
    // True when the remote switch lets these links through.
    bool downloadsAllowed(const QStringList &links) const;

    // Entry points for the views (fire and forget).
    Q_INVOKABLE void analyse();
    Q_INVOKABLE void downloadSelected();
    Q_INVOKABLE void downloadQuality(int index);
    Q_INVOKABLE void startUpdateEngine();
    Q_INVOKABLE void retry(const QString &jobId);
    Q_INVOKABLE void openEntry(int row);
    Q_INVOKABLE void deleteEntry(int row);
    Q_INVOKABLE void saveBridgeSettings();
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void contactDeveloper();
    Q_INVOKABLE void openSiteLogin();
    Q_INVOKABLE void saveThumbnail();
    Q_INVOKABLE QString contactUrl() const;

signals:
    void changed();
    void mediaChanged();
    void jobsChanged();
    void historyChanged();
    void linkTextChanged();
    void bridgeUrlTextChanged();

private:
    void setStatus(const QString &text);
    // Waits for an engine action, then shows doneText, or the action's failure in words.
    QCoro::Task<> reportOutcome(QCoro::Task<> action, QString doneText);
    void watchDownloadControls();
    void onJobs(const JobList &jobs);
    void onHistory(const HistoryList &history);
    void onMessage(const QString &text);

    DownloadEngine *m_engine = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    QTimer m_progressTicker;
    QString m_linkText;
    QString m_bridgeUrlText;
    QHash<QString, double> m_shownProgress;
    std::optional<MediaInfo> m_mediaInfo;
    std::optional<QualityOption> m_selectedQuality;
    struct JobProgress {
        QString id;
        double progress = 0;
    };
    QList<JobProgress> m_jobProgress;
    HistoryList m_history;
    int m_pageIndex = 0;
    bool m_engineReady = false;
    bool m_busy = true;
    bool m_analysing = false;
    bool m_queueing = false;
    bool m_audioOnly = false;
    bool m_familyDownloadsEnabled = true;
    bool m_controlsLoaded = false;
    QString m_statusText = QStringLiteral("Activating engine...");
    JobListModel *m_jobModel = nullptr;
    HistoryListModel *m_historyModel = nullptr;
    ShortLinkLimits m_shortLinkLimits;
};
