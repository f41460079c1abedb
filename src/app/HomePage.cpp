#include "app/HomePage.h"

#include "app/Messages.h"
#include "base/Failure.h"
#include "base/FormatSize.h"
#include "base/Settings.h"
#include "download_manager/DownloadEngine.h"
#include "links/LinkExtractor.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

const QString HomePage::defaultBridgeUrl = QStringLiteral("http://127.0.0.1:8008");

namespace {

const QString kVideoDefaultSelector = QStringLiteral("best[height<=360]/best");
const QString kAudioSelector = QStringLiteral("bestaudio/best");
const QString kRefusal =
    QStringLiteral("Google-related downloads are currently disabled by admin.");

QSettings preferences() {
    return QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"));
}

} // namespace

HomePage::HomePage(QObject *parent)
    : QObject(parent)
    , m_engine(new DownloadEngine)
    , m_bridgeUrlText(defaultBridgeUrl)
    , m_jobModel(new JobListModel(this))
    , m_historyModel(new HistoryListModel(this)) {
    m_subscriptions.append(
        connect(m_engine, &DownloadEngine::jobsPublished, this, &HomePage::onJobs));
    m_subscriptions.append(
        connect(m_engine, &DownloadEngine::historyPublished, this, &HomePage::onHistory));
    m_subscriptions.append(connect(m_engine, &DownloadEngine::message, this, &HomePage::onMessage));
    runStartup();
    m_progressTicker.setInterval(250);
    connect(&m_progressTicker, &QTimer::timeout, this, &HomePage::smoothProgress);
    m_progressTicker.start();
}

HomePage::~HomePage() {
    for (const QMetaObject::Connection &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_progressTicker.stop();
    m_engine->dispose();
    // Running jobs and updates keep the engine until they end.
    m_engine->releaseWhenIdle();
}

void HomePage::setStatus(const QString &text) {
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit changed();
}

void HomePage::setLinkText(const QString &text) {
    if (m_linkText == text)
        return;
    m_linkText = text;
    emit linkTextChanged();
}

void HomePage::setBridgeUrlText(const QString &text) {
    if (m_bridgeUrlText == text)
        return;
    m_bridgeUrlText = text;
    emit bridgeUrlTextChanged();
}

void HomePage::setPageIndex(int index) {
    const int page = (index >= 0 && index <= 2) ? index : 0;
    if (m_pageIndex == page)
        return;
    m_pageIndex = page;
    emit changed();
}

void HomePage::setAudioOnly(bool on) {
    if (m_audioOnly == on)
        return;
    m_audioOnly = on;
    emit changed();
}

QString HomePage::developerName() const {
    return Settings::developerName();
}

void HomePage::showError(const QString &errorText) {
    setStatus(friendlyMessage(errorText));
}

void HomePage::onJobs(const JobList &jobs) {
    // Most lists differ from the last one only in one job's fields: then every id already has
    // its progress entry and none has to go.
    const bool sameIds = jobs.size() == m_jobProgress.size() &&
                         std::equal(jobs.begin(), jobs.end(), m_jobProgress.begin(),
                                    [](const DownloadJob &job, const JobProgress &known) {
                                        return job.id == known.id;
                                    });
    if (sameIds) {
        for (qsizetype i = 0; i < jobs.size(); ++i)
            m_jobProgress[i].progress = jobs.at(i).progress;
    } else {
        QSet<QString> ids;
        m_jobProgress.clear();
        for (const DownloadJob &job : jobs) {
            ids.insert(job.id);
            m_jobProgress.append(JobProgress{job.id, job.progress});
        }
        m_shownProgress.removeIf([&ids](auto it) { return !ids.contains(it.key()); });
        for (const DownloadJob &job : jobs) {
            if (!m_shownProgress.contains(job.id))
                m_shownProgress.insert(job.id, std::clamp(job.progress, 0.0, 1.0));
        }
    }
    m_jobModel->applySnapshot(jobs, m_shownProgress);
    emit jobsChanged();
}

JobList HomePage::jobs() const {
    return m_engine->jobs();
}

void HomePage::onHistory(const HistoryList &history) {
    m_history = history;
    m_historyModel->applySnapshot(m_history);
    emit historyChanged();
}

void HomePage::onMessage(const QString &text) {
    setStatus(friendlyMessage(text));
}

void HomePage::smoothProgress() {
    if (m_jobProgress.isEmpty())
        return;
    bool anyChange = false;
    for (const JobProgress &job : std::as_const(m_jobProgress)) {
        const double target = std::clamp(job.progress, 0.0, 1.0);
        const auto found = m_shownProgress.constFind(job.id);
        const double shown =
            std::clamp(found == m_shownProgress.constEnd() ? target : *found, 0.0, 1.0);
        if (std::abs(target - shown) >= 0.003) {
            const double step = target >= 0.99 ? 0.035 : 0.012;
            const double next = shown < target ? std::min(shown + step, target) : target;
            m_shownProgress.insert(job.id, next);
            anyChange = true;
        } else if (found == m_shownProgress.constEnd() || *found != target) {
            m_shownProgress.insert(job.id, target);
            anyChange = true;
        }
    }
    if (anyChange)
        m_jobModel->applyShownProgress(m_shownProgress);
}

QCoro::Task<> HomePage::runStartup() {
    QPointer<HomePage> self(this);
    m_busy = true;
    emit changed();
    std::exception_ptr error;
    try {
        QSettings settings = preferences();
        if (settings.status() != QSettings::NoError)
            throw Failure(QStringLiteral("The preferences store is not available"));
        const QVariant stored = settings.value(QStringLiteral("bridgeUrl"));
        setBridgeUrlText(stored.isValid() ? stored.toString() : m_bridgeUrlText);
        watchDownloadControls();
        co_await m_engine->initialize();
        if (!self)
            co_return;
        onJobs(m_engine->jobs());
        onHistory(m_engine->history());
        m_engineReady = true;
        m_statusText = QStringLiteral("Engine activated");
        emit changed();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        m_engineReady = false;
        m_statusText = friendlyMessage(errorText(error));
        emit changed();
    }
    m_busy = false;
    emit changed();
}

void HomePage::watchDownloadControls() {
    // The switch counts as on and answered until the cloud document can be followed; the
    // start-up flow's next redraw shows it.
    m_familyDownloadsEnabled = true;
    m_controlsLoaded = true;
}

bool HomePage::downloadsAllowed(const QStringList &links) const {
    if (m_familyDownloadsEnabled)
        return true;
    return std::none_of(links.begin(), links.end(), isFamilyLink);
}

QCoro::Task<> HomePage::updateEngine() {
    QPointer<HomePage> self(this);
    m_busy = true;
    emit changed();
    std::exception_ptr error;
    try {
        co_await m_engine->fetchEngine();
        if (!self)
            co_return;
        m_engineReady = true;
        m_statusText = QStringLiteral("Engine updated");
        emit changed();
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        showError(errorText(error));
    m_busy = false;
    emit changed();
}

QCoro::Task<> HomePage::analyseFirstLink() {
    const QStringList links = extractLinks(m_linkText);
    if (links.isEmpty()) {
        setStatus(QStringLiteral("Paste a link first"));
        co_return;
    }
    QPointer<HomePage> self(this);
    m_analysing = true;
    m_statusText = QStringLiteral("Detecting link and checking available quality...");
    emit changed();
    std::exception_ptr error;
    try {
        const QStringList expanded = co_await expandShortLinks(m_linkText, m_shortLinkLimits);
        if (!self)
            co_return;
        const QString target = expanded.isEmpty() ? links.first() : expanded.first();
        if (!expanded.isEmpty() && expanded.first() != links.first())
            setStatus(QStringLiteral("Short link expanded. Checking quality..."));
        if (!downloadsAllowed(links + QStringList{target})) {
            setStatus(kRefusal);
        } else {
            MediaInfo info = co_await m_engine->analyze(target);
            if (!self)
                co_return;
            showMedia(info);
            m_statusText =
                QString::number(info.options.size()) + QStringLiteral(" quality choices ready");
            if (extractLinks(m_linkText).size() == 1 && !info.url.isEmpty())
                setLinkText(info.url);
            emit changed();
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        showError(errorText(error));
    m_analysing = false;
    emit changed();
}

void HomePage::showMedia(const MediaInfo &info) {
    m_mediaInfo = info;
    m_selectedQuality =
        info.options.isEmpty() ? std::nullopt : std::optional<QualityOption>(info.options.first());
    emit mediaChanged();
}

QCoro::Task<> HomePage::queueDownloads() {
    if (m_queueing || m_analysing) {
        setStatus(QStringLiteral("Please wait for analysis to finish"));
        co_return;
    }
    if (extractLinks(m_linkText).isEmpty()) {
        setStatus(QStringLiteral("Paste one or more links first"));
        co_return;
    }
    QPointer<HomePage> self(this);
    m_queueing = true;
    m_statusText = QStringLiteral("Preparing download queue...");
    emit changed();
    std::exception_ptr error;
    try {
        QStringList links = co_await expandShortLinks(m_linkText, m_shortLinkLimits);
        if (!self)
            co_return;
        if (links.isEmpty()) {
            setStatus(QStringLiteral("Paste one or more links first"));
        } else if (!downloadsAllowed(links)) {
            setStatus(kRefusal);
        } else {
            const QString selector = m_audioOnly ? kAudioSelector
                                                 : (m_selectedQuality ? m_selectedQuality->selector
                                                                      : kVideoDefaultSelector);
            if (links.size() == 1 && m_mediaInfo && !m_mediaInfo->url.isEmpty())
                links = QStringList{m_mediaInfo->url};
            if (!downloadsAllowed(links)) {
                setStatus(kRefusal);
            } else {
                co_await m_engine->enqueueDownloads(m_audioOnly, selector, links);
                if (!self)
                    co_return;
                setStatus(QStringLiteral("Queued ") + QString::number(links.size()) +
                          QStringLiteral(" download(s)"));
            }
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error)
        showError(errorText(error));
    m_queueing = false;
    emit changed();
}

QCoro::Task<> HomePage::downloadWithOption(QualityOption option) {
    m_selectedQuality = option;
    emit mediaChanged();
    co_await queueDownloads();
}

QCoro::Task<> HomePage::reportOutcome(QCoro::Task<> action, QString doneText) {
    QPointer<HomePage> self(this);
    std::exception_ptr error;
    try {
        co_await std::move(action);
        if (!self)
            co_return;
        setStatus(doneText);
    } catch (...) {
        error = std::current_exception();
    }
    if (self && error)
        showError(errorText(error));
}

QCoro::Task<> HomePage::retryJob(QString jobId) {
    return reportOutcome(m_engine->retryJob(jobId), QStringLiteral("Retrying download..."));
}

QCoro::Task<> HomePage::openHistoryFile(QString outputFile) {
    return reportOutcome(m_engine->openFile(outputFile),
                         QStringLiteral("Opening with system player"));
}

QCoro::Task<> HomePage::deleteHistoryEntry(QString jobId) {
    QPointer<HomePage> self(this);
    co_await m_engine->deleteHistoryEntry(jobId);
    if (!self)
        co_return;
    setStatus(QStringLiteral("Removed from history"));
}

QCoro::Task<> HomePage::saveBridge() {
    QString value = m_bridgeUrlText.trimmed();
    if (value.endsWith(u'/'))
        value.chop(1);
    if (value.isEmpty())
        co_return;
    QPointer<HomePage> self(this);
    {
        QSettings settings = preferences();
        settings.setValue(QStringLiteral("bridgeUrl"), value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            throw Failure(QStringLiteral("The bridge URL could not be stored"));
    }
    if (!self)
        co_return;
    setStatus(QStringLiteral("Bridge URL saved"));
    co_await runStartup();
}

QVariantList HomePage::qualityRows() const {
    QVariantList rows;
    if (!m_mediaInfo)
        return rows;
    for (const QualityOption &option : m_mediaInfo->options) {
        QVariantMap row;
        row.insert(QStringLiteral("label"), option.label);
        const QString subtitle =
            option.ext.toUpper() + QStringLiteral(" \u2022 ") + formatSize(option.sizeBytes);
        row.insert(QStringLiteral("subtitle"), subtitle);
        rows.append(row);
    }
    return rows;
}

int HomePage::selectedQualityIndex() const {
    if (!m_mediaInfo || !m_selectedQuality)
        return -1;
    return static_cast<int>(m_mediaInfo->options.indexOf(*m_selectedQuality));
}

QString HomePage::contactUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Settings::shareHost());
    url.setPath(QStringLiteral("/share/url"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("url"),
                       QString::fromUtf8(QUrl::toPercentEncoding(Settings::developerContactUrl())));
    query.addQueryItem(QStringLiteral("text"), QStringLiteral("Vidlark"));
    url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

void HomePage::analyse() {
    analyseFirstLink();
}
void HomePage::downloadSelected() {
    queueDownloads();
}

void HomePage::downloadQuality(int index) {
    if (!m_mediaInfo || index < 0 || index >= m_mediaInfo->options.size())
        return;
    downloadWithOption(m_mediaInfo->options.at(index));
}

void HomePage::startUpdateEngine() {
    updateEngine();
}
void HomePage::retry(const QString &jobId) {
    retryJob(jobId);
}

void HomePage::openEntry(int row) {
    if (row >= 0 && row < m_historyModel->rowCount())
        openHistoryFile(m_historyModel->entryAt(row).outputFile);
}

void HomePage::deleteEntry(int row) {
    if (row >= 0 && row < m_historyModel->rowCount())
        deleteHistoryEntry(m_historyModel->entryAt(row).jobId);
}

void HomePage::saveBridgeSettings() {
    saveBridge();
}

void HomePage::chooseFolder() {
    setStatus(QStringLiteral("Download folder picker is Android only"));
}

void HomePage::openPrivacyPolicy() {
    if (!QDesktopServices::openUrl(QUrl(Settings::privacyPolicyUrl())))
        setStatus(QStringLiteral("Could not open Privacy and Policy."));
}

void HomePage::contactDeveloper() {
    if (!QDesktopServices::openUrl(QUrl(contactUrl(), QUrl::StrictMode)))
        setStatus(QStringLiteral("Could not open Telegram contact link."));
}

void HomePage::openSiteLogin() {
    setStatus(QStringLiteral("Site Login is not ready yet."));
}

void HomePage::saveThumbnail() {
    setStatus(QStringLiteral("Saving thumbnails is not ready yet."));
}
