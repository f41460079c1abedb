#pragma once

#include "download_manager/DownloadOptions.h"
#include "download_page/DownloadChoices.h"
#include "download_page/PlaylistEntryModel.h"
#include "download_page/QualityListModel.h"
#include "download_page/SubtitleListModel.h"
#include "engine/MediaInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DownloadEngine;
class StatusLine;
class PreviewPlayer;
class ThumbnailSaver;
Q_MOC_INCLUDE("media_card/PreviewPlayer.h")

// The New Download card and the media card: the link box, the analysis of the first link with
// its quality choices, and queueing the links for download. The form and the analysed media stay
// in one class because queueing reads both (the chosen quality, the analysed page's address);
// most public methods are the readers the views bind to.
class DownloadForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    Q_PROPERTY(QString linkText READ linkText WRITE setLinkText NOTIFY linkTextChanged)
    Q_PROPERTY(bool audioOnly READ audioOnly WRITE setAudioOnly NOTIFY audioOnlyChanged)
    Q_PROPERTY(bool analysing READ analysing NOTIFY analysingChanged)
    // The last analysis failed because the site wants a sign-in: the page offers Site Login.
    Q_PROPERTY(bool signInOffered READ signInOffered NOTIFY signInOfferedChanged)
    Q_PROPERTY(bool queueing READ queueing NOTIFY queueingChanged)
    Q_PROPERTY(bool analyzeEnabled READ analyzeEnabled NOTIFY analyzeEnabledChanged)
    Q_PROPERTY(bool downloadSelectedEnabled READ downloadSelectedEnabled NOTIFY
                   downloadSelectedEnabledChanged)
    Q_PROPERTY(bool downloadsBlocked READ downloadsBlocked NOTIFY downloadsBlockedChanged)
    Q_PROPERTY(QString refusalText READ refusalText CONSTANT)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY hasMediaChanged)
    Q_PROPERTY(QString mediaTitle READ mediaTitle NOTIFY mediaTitleChanged)
    Q_PROPERTY(QString mediaUploader READ mediaUploader NOTIFY mediaUploaderChanged)
    Q_PROPERTY(QString mediaThumbnail READ mediaThumbnail NOTIFY mediaThumbnailChanged)
    Q_PROPERTY(QualityListModel *qualities READ qualities CONSTANT)
    Q_PROPERTY(DownloadChoices *choices READ choices CONSTANT)
    Q_PROPERTY(SubtitleListModel *subtitles READ subtitles CONSTANT)
    // The analysed link is a list: the card lists its entries to choose from.
    Q_PROPERTY(bool isPlaylist READ isPlaylist NOTIFY hasMediaChanged)
    Q_PROPERTY(PlaylistEntryModel *entries READ entries CONSTANT)
    // The analysed video's link also names a list, which "Show the whole list" analyses.
    Q_PROPERTY(bool listOffered READ listOffered NOTIFY hasMediaChanged)
    Q_PROPERTY(PreviewPlayer *preview READ preview NOTIFY previewChanged)
public:
    DownloadForm(DownloadEngine *engine, StatusLine *status, QObject *parent = nullptr);

    QString linkText() const { return m_linkText; }
    void setLinkText(const QString &text);
    bool audioOnly() const { return m_audioOnly; }
    void setAudioOnly(bool on);
    bool signInOffered() const { return m_signInOffered; }
    bool analysing() const { return m_analysing; }
    bool queueing() const { return m_queueing; }
    bool analyzeEnabled() const { return m_engineReady && !m_analysing; }
    bool downloadSelectedEnabled() const { return m_engineReady && !m_queueing && !m_analysing; }
    // The remote switch has answered and turned the platform family's downloads off.
    bool downloadsBlocked() const { return m_controlsLoaded && !m_familyDownloadsEnabled; }
    // Shown in the banner while downloads are blocked, and when an action is refused.
    static QString refusalText();
    bool hasMedia() const { return m_mediaInfo.has_value(); }
    QString mediaTitle() const { return m_mediaInfo ? m_mediaInfo->title : QString(); }
    QString mediaUploader() const { return m_mediaInfo ? m_mediaInfo->uploader : QString(); }
    QString mediaThumbnail() const { return m_mediaInfo ? m_mediaInfo->thumbnail : QString(); }
    QualityListModel *qualities() const { return m_qualities; }
    DownloadChoices *choices() const { return m_choices; }
    SubtitleListModel *subtitles() const { return m_subtitles; }
    bool isPlaylist() const { return m_mediaInfo && m_mediaInfo->isPlaylist; }
    PlaylistEntryModel *entries() const { return m_entries; }
    bool listOffered() const;
    // What "Download selected" queues with: the chosen quality (or audio only), the chosen
    // subtitles and the other choices.
    DownloadOptions downloadOptions() const;
    // The preview of the analysed page: a page of another address gets a player of its own,
    // and the old one is released. None before the first analysis.
    PreviewPlayer *preview() const { return m_preview; }

    const std::optional<MediaInfo> &mediaInfo() const { return m_mediaInfo; }
    const std::optional<QualityOption> &selectedQuality() const { return m_selectedQuality; }

    // Set by the home page: the engine's readiness gates the buttons.
    void setEngineReady(bool ready);
    // What "Download selected" downloads when no quality row is chosen and "audio only" is off
    // (the Settings page's default quality); the built-in choice until set.
    void setDefaultOptions(const DownloadOptions &options) { m_defaultOptions = options; }
    static DownloadOptions builtInDefaultOptions();
    // The remote switch's value, and whether it has answered (or is known to be absent).
    void setDownloadControls(bool familyDownloadsEnabled, bool loaded);

    // Shows an analysis result as if it had just arrived (previews and tooling).
    void showMedia(const MediaInfo &info);

    QCoro::Task<> analyseFirstLink();
    // Analyses the list that the analysed video's link names (listOffered).
    QCoro::Task<> analyseWholeList();
    QCoro::Task<> queueDownloads();
    QCoro::Task<> downloadWithOption(QualityOption option);
    // Saves the analysed media's still image into the thumbnails folder and reports the outcome
    // in the status line.
    QCoro::Task<> downloadThumbnail();

    // Entry points for the views (fire and forget).
    Q_INVOKABLE void analyse();
    Q_INVOKABLE void showWholeList();
    Q_INVOKABLE void downloadSelected();
    Q_INVOKABLE void downloadQuality(int row);
    Q_INVOKABLE void saveThumbnail();

signals:
    void linkTextChanged();
    void audioOnlyChanged();
    void analysingChanged();
    void signInOfferedChanged();
    void queueingChanged();
    void analyzeEnabledChanged();
    void downloadSelectedEnabledChanged();
    void downloadsBlockedChanged();
    void hasMediaChanged();
    void mediaTitleChanged();
    void mediaUploaderChanged();
    void mediaThumbnailChanged();
    void previewChanged();

private:
    void setSignInOffered(bool offered);
    // Runs a change of the flags and reports each derived flag that changed with it.
    template <typename Change> void changeFlags(Change change);
    void setAnalysing(bool on);
    void setQueueing(bool on);
    // True when the remote switch lets these links through.
    bool downloadsAllowed(const QStringList &links) const;
    QCoro::Task<> analyseLinks(QStringList links, bool asList);
    // Queues one job per chosen entry of the analysed list.
    QCoro::Task<> queueEntries();
    QCoro::Task<> queueLinks();
    QCoro::Task<> storeThumbnail(QString address, QString title);
    QCoro::Task<QString> currentPreviewUrl();
    void showPreview(const MediaInfo &info, const std::optional<MediaInfo> &before);
    void selectQuality(std::optional<QualityOption> option);

    DownloadEngine *m_engine;
    StatusLine *m_status;
    QualityListModel *m_qualities;
    DownloadChoices *m_choices;
    SubtitleListModel *m_subtitles;
    PlaylistEntryModel *m_entries;
    ThumbnailSaver *m_thumbnails;
    PreviewPlayer *m_preview = nullptr;
    QString m_linkText;
    std::optional<MediaInfo> m_mediaInfo;
    // The links that lead to the analysed page: as pasted, after short-link expansion, and the
    // page's own address. Only these are replaced by that address when queueing.
    QStringList m_analysedLinks;
    std::optional<QualityOption> m_selectedQuality;
    DownloadOptions m_defaultOptions = builtInDefaultOptions();
    bool m_engineReady = false;
    bool m_analysing = false;
    bool m_signInOffered = false;
    bool m_queueing = false;
    bool m_audioOnly = false;
    bool m_familyDownloadsEnabled = true;
    bool m_controlsLoaded = false;
};
