/*
 * Keeps the Download page's state. It takes the pasted link text, analyses a link through the
 * engine, and shows the resulting media, qualities, subtitles, list entries and preview. It then
 * queues downloads with options built from the chosen quality, the subtitle languages and
 * DownloadChoices. Each user action starts a coroutine under StatusLine::runAction, with an
 * analysing or queueing flag set first and cleared through the callback handed to runAction.
 * Coroutines hold a QPointer so they stop quietly if the form is destroyed while suspended. Every
 * analysis, queueing and thumbnail save is refused when family links are present and family
 * downloads are off.
 */
#include "download_page/DownloadForm.h"

#include "base/Failure.h"
#include "download_manager/DownloadEngine.h"
#include "engine/MediaAnalyser.h"
#include "links/LinkExtractor.h"
#include "links/ShortLinks.h"
#include "media_card/PreviewPlayer.h"
#include "media_card/Thumbnails.h"
#include "messages/Messages.h"
#include "page_services/SharedNetwork.h"
#include "page_services/StatusLine.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The video default picks the best single format no taller than 360 pixels, otherwise the best of
// any height. The audio selector prefers the best audio-only format.
const QString kVideoDefaultSelector = QStringLiteral("best[height<=360]/best");
const QString kAudioSelector = QStringLiteral("bestaudio/best");

} // namespace

DownloadForm::DownloadForm(DownloadEngine *engine, StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_status(status)
    , m_qualities(new QualityListModel(this))
    , m_choices(new DownloadChoices(this))
    , m_subtitles(new SubtitleListModel(this))
    , m_entries(new PlaylistEntryModel(this))
    , m_thumbnails(new ThumbnailSaver(sharedNetworkAccess(), this)) {}

// Captures the three derived enable flags, runs the change, then emits a signal only for the flags
// whose value actually flipped.
template <typename Change> void DownloadForm::changeFlags(Change change) {
    const bool analyze = analyzeEnabled();
    const bool downloadSelected = downloadSelectedEnabled();
    const bool blocked = downloadsBlocked();
    change();
    if (analyze != analyzeEnabled())
        emit analyzeEnabledChanged();
    if (downloadSelected != downloadSelectedEnabled())
        emit downloadSelectedEnabledChanged();
    if (blocked != downloadsBlocked())
        emit downloadsBlockedChanged();
}

DownloadOptions DownloadForm::builtInDefaultOptions() {
    return DownloadOptions{.selector = kVideoDefaultSelector};
}

void DownloadForm::setLinkText(const QString &text) {
    if (m_linkText == text)
        return;
    m_linkText = text;
    emit linkTextChanged();
}

void DownloadForm::setAudioOnly(bool on) {
    if (m_audioOnly == on)
        return;
    m_audioOnly = on;
    emit audioOnlyChanged();
}

void DownloadForm::setEngineReady(bool ready) {
    // Has no early return of its own. changeFlags compares the derived flags, so setting the same
    // readiness emits nothing.
    changeFlags([&] { m_engineReady = ready; });
}

// Wrapped in changeFlags so that any derived flag changing with analysing reports it, before
// analysingChanged itself is emitted.
void DownloadForm::setAnalysing(bool on) {
    if (m_analysing == on)
        return;
    changeFlags([&] { m_analysing = on; });
    emit analysingChanged();
}

void DownloadForm::setQueueing(bool on) {
    if (m_queueing == on)
        return;
    changeFlags([&] { m_queueing = on; });
    emit queueingChanged();
}

void DownloadForm::setDownloadControls(bool familyDownloadsEnabled, bool loaded) {
    // Both inputs change inside one changeFlags call, so each derived flag signals at most once.
    changeFlags([&] {
        m_familyDownloadsEnabled = familyDownloadsEnabled;
        m_controlsLoaded = loaded;
    });
}

void DownloadForm::setSignInOffered(bool offered) {
    if (offered == m_signInOffered)
        return;
    m_signInOffered = offered;
    emit signInOfferedChanged();
}

// With family downloads off, a single family link refuses the whole batch. An empty list is
// allowed.
bool DownloadForm::downloadsAllowed(const QStringList &links) const {
    if (m_familyDownloadsEnabled)
        return true;
    return std::none_of(links.begin(), links.end(), isFamilyLink);
}

// Offered only for a single analysed video whose pasted or analysed address has a "list" query
// item, that is, a video opened from inside a list.
bool DownloadForm::listOffered() const {
    return m_mediaInfo && !m_mediaInfo->isPlaylist &&
           std::any_of(m_analysedLinks.begin(), m_analysedLinks.end(), [](const QString &link) {
               return QUrlQuery(QUrl(link)).hasQueryItem(QStringLiteral("list"));
           });
}

void DownloadForm::showMedia(const MediaInfo &info) {
    const std::optional<MediaInfo> before = m_mediaInfo;
    m_mediaInfo = info;
    // The analysed links restart from the media's own address. analyseLinks then adds the pasted
    // and expanded links.
    m_analysedLinks = QStringList{info.url};
    m_entries->setEntries(info.entries);
    // Also tells of a change between a list and a single video.
    emit hasMediaChanged();
    if (!before || before->title != info.title)
        emit mediaTitleChanged();
    if (!before || before->uploader != info.uploader)
        emit mediaUploaderChanged();
    if (!before || before->thumbnail != info.thumbnail)
        emit mediaThumbnailChanged();
    showPreview(info, before);
    m_qualities->setOptions(info.options);
    m_subtitles->setTracks(info.subtitles);
    // Selects the first quality, or none when there are no qualities.
    selectQuality(info.options.isEmpty() ? std::nullopt
                                         : std::optional<QualityOption>(info.options.first()));
}

void DownloadForm::showPreview(const MediaInfo &info, const std::optional<MediaInfo> &before) {
    // Resolved on each call, so the preview always asks for the current media's address.
    auto resolve = [this] { return currentPreviewUrl(); };
    // For the same page address the existing player only gets new inputs. Any other address gets a
    // fresh player.
    if (m_preview && before && before->url == info.url) {
        m_preview->setInputs(info.thumbnail, info.previewUrl, resolve);
        return;
    }
    PreviewPlayer *old = m_preview;
    m_preview = new PreviewPlayer(std::chrono::seconds(30), this);
    m_preview->setInputs(info.thumbnail, info.previewUrl, resolve);
    emit previewChanged();
    // Released once the views have let go of it.
    if (old)
        old->deleteLater();
}

QCoro::Task<QString> DownloadForm::currentPreviewUrl() {
    co_return m_mediaInfo ? m_mediaInfo->previewUrl : QString();
}

void DownloadForm::selectQuality(std::optional<QualityOption> option) {
    m_selectedQuality = std::move(option);
    m_qualities->setSelected(m_selectedQuality);
}

QCoro::Task<> DownloadForm::analyseFirstLink() {
    const QStringList links = extractLinks(m_linkText);
    if (links.isEmpty()) {
        // A link of another kind (ftp://, file://) is there, but not one the engine can open.
        static const QRegularExpression otherScheme(
            QStringLiteral(R"(\b[a-zA-Z][a-zA-Z0-9+.-]*://\S)"));
        m_status->show(m_linkText.contains(otherScheme)
                           ? tr("Only web links (http:// or https://) can be analyzed")
                           : tr("Paste a link first"),
                       StatusLine::Kind::Problem);
        co_return;
    }
    setAnalysing(true);
    setSignInOffered(false);
    m_status->show(tr("Detecting link and checking available quality..."),
                   StatusLine::Kind::Notice);
    co_await m_status->runAction(this, analyseLinks(links, false), {},
                                 [this] { setAnalysing(false); });
}

QCoro::Task<> DownloadForm::analyseWholeList() {
    if (!listOffered() || m_analysing)
        co_return;
    // The link as pasted: the page's own address may have lost the list.
    QString link;
    // The first analysed link holding "list" wins. listOffered guarantees that one exists.
    for (const QString &analysed : std::as_const(m_analysedLinks)) {
        if (link.isEmpty() && QUrlQuery(QUrl(analysed)).hasQueryItem(QStringLiteral("list")))
            link = analysed;
    }
    const QStringList links{link};
    setAnalysing(true);
    m_status->show(tr("Reading the whole list..."), StatusLine::Kind::Notice);
    co_await m_status->runAction(this, analyseLinks(links, true), {},
                                 [this] { setAnalysing(false); });
}

QCoro::Task<> DownloadForm::analyseLinks(QStringList links, bool asList) {
    QPointer<DownloadForm> self(this);
    // Expansion runs over the whole text, and its first result becomes the analysis target, with
    // the first pasted link as the fallback.
    const QStringList expanded = co_await expandShortLinks(m_linkText);
    if (!self)
        co_return;
    const QString target = expanded.isEmpty() ? links.first() : expanded.first();
    if (!expanded.isEmpty() && expanded.first() != links.first())
        m_status->show(tr("Short link expanded. Checking quality..."), StatusLine::Kind::Notice);
    // Both the pasted links and the expanded target are checked, since expansion can lead to a
    // family link.
    if (!downloadsAllowed(links + QStringList{target})) {
        m_status->show(refusalText(), StatusLine::Kind::Problem);
        co_return;
    }
    std::optional<MediaInfo> analysed;
    try {
        // A list is read flat: its entries' titles come without opening each entry.
        if (asList || MediaAnalyser::looksLikeList(target))
            analysed = co_await m_engine->analyzeList(target);
        else
            analysed = co_await m_engine->analyze(target);
    } catch (...) {
        // A site that wants a sign-in: Site Login is one click away.
        if (self && suggestsSignIn(errorText(std::current_exception())))
            setSignInOffered(true);
        // Rethrown so that runAction still receives the error after the sign-in offer is made.
        throw;
    }
    if (!self)
        co_return;
    const MediaInfo &info = *analysed;
    showMedia(info);
    // After this, the analysed links hold the media address, the first pasted link and the target,
    // so queueLinks recognises any of them.
    m_analysedLinks << links.first() << target;
    // The list's own address may be missing from a flat listing: the analysed one stands in.
    if (info.isPlaylist && m_mediaInfo->url.isEmpty())
        m_mediaInfo->url = target;
    // Emitted again because the media address may have been filled in just above.
    emit hasMediaChanged();
    if (info.isPlaylist)
        m_status->show(tr("%n entries listed", "", static_cast<int>(info.entries.size())));
    else
        m_status->show(tr("%n quality choices ready", "", static_cast<int>(info.options.size())));
    // With one link in the box, the box is replaced by the media's address, which is itself in the
    // analysed links.
    if (extractLinks(m_linkText).size() == 1 && !info.url.isEmpty())
        setLinkText(info.url);
}

QCoro::Task<> DownloadForm::queueDownloads() {
    // Refused while an analysis or queueing is under way. The empty check also comes before the
    // busy flag is set.
    if (m_queueing || m_analysing) {
        m_status->show(tr("Please wait for analysis to finish"), StatusLine::Kind::Problem);
        co_return;
    }
    if (extractLinks(m_linkText).isEmpty()) {
        m_status->show(tr("Paste one or more links first"), StatusLine::Kind::Problem);
        co_return;
    }
    setQueueing(true);
    m_status->show(tr("Preparing download queue..."), StatusLine::Kind::Notice);
    co_await m_status->runAction(this, queueLinks(), {}, [this] { setQueueing(false); });
}

QCoro::Task<> DownloadForm::queueLinks() {
    QPointer<DownloadForm> self(this);
    const QStringList pasted = extractLinks(m_linkText);
    QStringList links = co_await expandShortLinks(m_linkText);
    if (!self)
        co_return;
    // Checked again after expansion, since the expanded list is what is queued.
    if (links.isEmpty()) {
        m_status->show(tr("Paste one or more links first"), StatusLine::Kind::Problem);
        co_return;
    }
    if (!downloadsAllowed(links)) {
        m_status->show(refusalText(), StatusLine::Kind::Problem);
        co_return;
    }
    const DownloadOptions options = downloadOptions();
    // One link in the box, and it is the one analysed (as pasted or once expanded): queue the
    // analysed page's address. Any other link is queued as it stands.
    const bool analysedLink =
        links.size() == 1 && (m_analysedLinks.contains(links.first()) ||
                              (pasted.size() == 1 && m_analysedLinks.contains(pasted.first())));
    if (analysedLink && m_mediaInfo && m_mediaInfo->isPlaylist) {
        co_await queueEntries();
        co_return;
    }
    if (analysedLink && m_mediaInfo && !m_mediaInfo->url.isEmpty())
        links = QStringList{m_mediaInfo->url};
    // Checked again because the links may have just been replaced by the media's address.
    if (!downloadsAllowed(links)) {
        m_status->show(refusalText(), StatusLine::Kind::Problem);
        co_return;
    }
    co_await m_engine->enqueueDownloads(options, links);
    if (!self)
        co_return;
    m_status->show(tr("Queued %n download(s)", "", static_cast<int>(links.size())));
}

QCoro::Task<> DownloadForm::queueEntries() {
    QPointer<DownloadForm> self(this);
    const QList<PlaylistEntry> chosen = m_entries->chosenEntries();
    if (chosen.isEmpty()) {
        m_status->show(tr("Choose at least one entry of the list"), StatusLine::Kind::Problem);
        co_return;
    }
    QList<DownloadRequest> requests;
    QStringList titles;
    for (const PlaylistEntry &entry : chosen) {
        // Each entry gets its own options copy with its list index, and every request uses the
        // list's address. titles runs parallel to requests.
        DownloadOptions options = downloadOptions();
        options.playlistItem = entry.index;
        requests.append(DownloadRequest{m_mediaInfo->url, options});
        titles.append(entry.title);
    }
    co_await m_engine->enqueueRequests(requests, titles);
    if (!self)
        co_return;
    m_status->show(tr("Queued %n download(s)", "", static_cast<int>(requests.size())));
}

DownloadOptions DownloadForm::downloadOptions() const {
    // With no row chosen, the default quality of the settings applies.
    DownloadOptions options{
        .selector = m_audioOnly ? kAudioSelector
                                : (m_selectedQuality ? m_selectedQuality->selector : QString()),
        .audioOnly = m_audioOnly};
    // With no selector, the settings' default decides both the selector and audioOnly, so a video
    // download can become audio-only here.
    if (options.selector.isEmpty()) {
        options.selector = m_defaultOptions.selector;
        options.audioOnly = m_defaultOptions.audioOnly;
    }
    options.subtitleLanguages = m_subtitles->chosenLanguages();
    // Applied last so that applyTo sees the final audioOnly.
    m_choices->applyTo(options);
    return options;
}

QCoro::Task<> DownloadForm::downloadWithOption(QualityOption option) {
    // The selection stays even if queueing is then refused.
    selectQuality(std::move(option));
    co_await queueDownloads();
}

void DownloadForm::analyse() {
    // The task is not awaited. These slots return at the coroutine's first suspension and the
    // coroutine carries on by itself.
    analyseFirstLink();
}

void DownloadForm::showWholeList() {
    analyseWholeList();
}

void DownloadForm::downloadSelected() {
    queueDownloads();
}

void DownloadForm::downloadQuality(int row) {
    // Rows outside the model are ignored.
    if (row >= 0 && row < m_qualities->rowCount())
        downloadWithOption(m_qualities->options().at(row));
}

QCoro::Task<> DownloadForm::downloadThumbnail() {
    if (!m_mediaInfo || m_mediaInfo->thumbnail.isEmpty()) {
        m_status->show(tr("No thumbnail available"), StatusLine::Kind::Problem);
        co_return;
    }
    // Both the page address and the image address are checked.
    if (!downloadsAllowed({m_mediaInfo->url, m_mediaInfo->thumbnail})) {
        m_status->show(refusalText(), StatusLine::Kind::Problem);
        co_return;
    }
    // No busy flag: saves may overlap, and the later write replaces the earlier file.
    co_await m_status->runAction(this, storeThumbnail(m_mediaInfo->thumbnail, m_mediaInfo->title));
}

QCoro::Task<> DownloadForm::storeThumbnail(QString address, QString title) {
    QPointer<DownloadForm> self(this);
    const QString path = co_await m_thumbnails->save(address, title);
    // An empty path shows no message.
    if (!self || path.isEmpty())
        co_return;
    //: %1 is the saved image's path.
    m_status->show(tr("Thumbnail saved: %1").arg(path));
}

void DownloadForm::saveThumbnail() {
    downloadThumbnail();
}

QString DownloadForm::refusalText() {
    return tr("Google-related downloads are currently disabled by admin.");
}
