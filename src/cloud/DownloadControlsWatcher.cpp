/*
 * Reads one remote document over HTTP on a single-shot timer. poll() sends a GET and connects the
 * reply, onRedirected() checks each redirect, and onFinished() sorts the outcome into deliver() or
 * fail() before arming the timer again. Only one read is in flight at a time, held in m_reply with
 * its capped body in m_body. m_refusedHost carries a refusal from onRedirected() to onFinished(),
 * and m_last carries the previous snapshot between reads.
 */
#include "cloud/DownloadControlsWatcher.h"

#include "base/FormatSize.h"
#include "base/Logging.h"
#include "engine/CappedBody.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace {

const QString kDocumentPath = QStringLiteral("app_settings/download_controls");
const QString kSwitchField = QStringLiteral("googleDownloadsEnabled");

} // namespace

DownloadControlsWatcher::DownloadControlsWatcher(QNetworkAccessManager *network,
                                                 Settings::CloudOptions project, QString baseUrl,
                                                 QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_project(std::move(project))
    , m_baseUrl(std::move(baseUrl)) {
    // Single-shot, and armed again only in onFinished(), so the next read is timed from the end of
    // the last one.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DownloadControlsWatcher::poll);
}

DownloadControlsWatcher::~DownloadControlsWatcher() {
    m_body.reset();
    if (m_reply) {
        // Disconnecting before abort() keeps the finished signal that abort() emits from reaching
        // onFinished() while the watcher is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QUrl DownloadControlsWatcher::documentUrl() const {
    QString base = m_baseUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + QStringLiteral("/v1/projects/") +
             QString::fromUtf8(QUrl::toPercentEncoding(m_project.projectId)) +
             QStringLiteral("/databases/(default)/documents/") + kDocumentPath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"),
                       QString::fromUtf8(QUrl::toPercentEncoding(m_project.apiKey)));
    url.setQuery(query);
    return url;
}

bool DownloadControlsWatcher::familyDownloadsEnabled(const QJsonObject &fields) {
    const QJsonValue value = fields.value(kSwitchField).toObject().value(u"booleanValue");
    // A missing field gives an undefined value, which is not a bool, so the switch reads as on.
    return value.isBool() ? value.toBool() : true;
}

void DownloadControlsWatcher::start() {
    // Stopping the timer keeps a pending tick from polling again right after this read. If a read
    // is already running, poll() returns at once, and that read's finish arms the timer.
    m_timer.stop();
    poll();
}

void DownloadControlsWatcher::poll() {
    // A tick or start() during a read does nothing.
    if (m_reply)
        return;
    QNetworkRequest request(documentUrl());
    request.setTransferTimeout(int(m_timeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // Cleared for each read so that an earlier refusal is not blamed on this one.
    m_refusedHost.clear();
    m_reply = m_network->get(request);
    m_body = std::make_unique<CappedBody>(m_reply, kMaxBodyBytes);
    connect(m_reply, &QNetworkReply::redirected, this, &DownloadControlsWatcher::onRedirected);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadControlsWatcher::onFinished);
}

void DownloadControlsWatcher::onRedirected(const QUrl &target) {
    if (!m_reply)
        return;
    const QUrl document = documentUrl();
    const QUrl to = m_reply->url().resolved(target);
    // Only the document's own host answers for it, and a redirect must not lower the security
    // of the read.
    const bool sameHost = to.host().compare(document.host(), Qt::CaseInsensitive) == 0;
    const bool downgrade = document.scheme() == u"https" && to.scheme() != u"https";
    if (sameHost && !downgrade) {
        emit m_reply->redirectAllowed();
        return;
    }
    // Recorded before abort() so that onFinished() reports the refusal instead of a cancelled
    // read.
    m_refusedHost = to.host();
    m_reply->abort();
}

void DownloadControlsWatcher::onFinished() {
    // m_reply is cleared first so that poll() can start a new read, and a repeated finished call
    // finds nothing to do.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const std::unique_ptr<CappedBody> body = std::move(m_body);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A refused redirect also ends as a cancelled reply, so it is checked before the timeout case
    // below.
    if (!m_refusedHost.isEmpty()) {
        fail(QStringLiteral("the answer redirected to another host (") + m_refusedHost +
             QStringLiteral("), which was refused"));
    } else if (body->tooLarge()) {
        fail(QStringLiteral("the answer is larger than ") + formatSize(kMaxBodyBytes));
    } else if (status == 404) {
        // A missing document is a valid state, reported as an empty snapshot that does not exist
        // rather than as an error.
        deliver({}, false);
    } else if (reply->error() == QNetworkReply::OperationCanceledError ||
               reply->error() == QNetworkReply::TimeoutError) {
        fail(QStringLiteral("no answer within %1 ms").arg(m_timeout.count()));
    } else if (status != 200) {
        // The reply's own error text names the address, and with it the key.
        fail(status ? QStringLiteral("the service answered %1").arg(status)
                    : QStringLiteral("network error %1").arg(int(reply->error())));
    } else {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(body->take(), &error);
        const QJsonValue fields = document.object().value(u"fields");
        // A document without "fields" is valid and gives empty fields; a "fields" of any other
        // type fails.
        if (error.error != QJsonParseError::NoError || !document.isObject() ||
            !(fields.isObject() || fields.isUndefined()))
            fail(QStringLiteral("the answer is not a document"));
        else
            deliver(fields.toObject(), true);
    }
    // Armed after every outcome, success or failure, so polling goes on.
    m_timer.start(m_pollInterval);
}

void DownloadControlsWatcher::deliver(const QJsonObject &fields, bool exists) {
    const std::pair<bool, QJsonObject> current{exists, fields};
    // Existence and fields are compared together, so a document that disappears gives a new
    // snapshot even when its fields were already empty.
    if (m_last == current)
        return;
    m_last = current;
    emit snapshot(fields, exists);
}

void DownloadControlsWatcher::fail(const QString &reason) {
    // After an error the next answer is reported even when it equals the one before.
    m_last.reset();
    qCInfo(lcCloud) << "download controls not read:" << reason;
    emit failed(reason);
}
