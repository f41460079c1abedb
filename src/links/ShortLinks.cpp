/*
 * Expands the short links found in text into the addresses they lead to. Each link whose host is
 * in the configured short-link list gets up to two attempts, a HEAD and then a GET for a single
 * byte. Each attempt follows redirects by hand under one deadline, and when both attempts fail the
 * link is kept unchanged. Links are expanded one after another over a single network manager,
 * which is released by deleteLater when the work ends. isFamilyLink separately checks a host
 * against a configured short domain and a fixed list of host words.
 */
#include "links/ShortLinks.h"

#include "base/Settings.h"
#include "links/LinkExtractor.h"

#include <QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

const QByteArray kUserAgent =
    "Mozilla/5.0 (Linux; Android 13; Mobile) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Mobile Safari/537.36";
constexpr int kMaxRedirects = 8;

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 ||
           status == 308;
}

// One HEAD or GET; the address reached after redirects, or none on any failure. Redirects
// are followed here, hop by hop (every kind, at most 8), so that one time limit covers the
// request, all its redirects and the last response head.
QCoro::Task<std::optional<QString>> resolveOnce(QNetworkAccessManager *client, QString link,
                                                bool useGet, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    QUrl current(link);
    // Hop 0 is the original request, so up to 8 redirects are followed; a redirect in the ninth
    // response gives up.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        QNetworkRequest request{current};
        // With the manual policy, every hop passes through this loop and stays under the shared
        // deadline.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setRawHeader("User-Agent", kUserAgent);
        request.setRawHeader("Accept-Language", "en-US,en;q=0.9");
        // "bytes=0-0" asks for the first byte only, so a server that honours ranges does not send
        // the body.
        if (useGet)
            request.setRawHeader("Range", "bytes=0-0");
        QNetworkReply *reply = useGet ? client->get(request) : client->head(request);
        // The reply is released by deleteLater at the end of each hop and on every co_return from
        // inside the loop.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
            reply, [](QNetworkReply *r) { r->deleteLater(); });

        bool headArrived = false;
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [&headArrived] { headArrived = true; });
        QTimer timer;
        timer.setSingleShot(true);
        // The timer aborts the request only while no response head has arrived; once headers are
        // in, reading the rest is not limited.
        QObject::connect(&timer, &QTimer::timeout, reply, [reply, &headArrived] {
            if (!headArrived)
                reply->abort();
        });
        // Each hop gets only the time left: a 10000 ms limit with 9600 ms already spent leaves 400
        // ms. A passed deadline is clamped to 0.
        timer.start(std::max<qint64>(0, deadline.remainingTime()));
        co_await qCoro(reply).waitForFinished();
        timer.stop();
        reply->readAll();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status code there was no HTTP response, such as after a network error; an
        // abort by the timer shows as OperationCanceledError.
        if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
            co_return std::nullopt;
        const QByteArray location = reply->rawHeader("Location");
        if (isRedirectStatus(status.toInt()) && !location.isEmpty()) {
            if (hop == kMaxRedirects)
                co_return std::nullopt; // too many redirects
            current = current.resolved(QUrl::fromEncoded(location));
            if (deadline.hasExpired())
                co_return std::nullopt;
            continue;
        }
        // Any response that is not a redirect ends the walk, whatever its status, and the address
        // reached is returned.
        if (current.host().isEmpty())
            co_return std::nullopt;
        co_return recomposeUrl(current);
    }
    co_return std::nullopt;
}

} // namespace

bool isShortLinkHost(const QUrl &uri) {
    const QString host = uri.host().toLower();
    const QStringList hosts = Settings::shortLinkHosts();
    if (hosts.contains(host))
        return true;
    return host.startsWith(u"www.") && hosts.contains(host.mid(4));
}

QCoro::Task<QString> expandShortLink(QNetworkAccessManager *client, QString link,
                                     ShortLinkLimits limits) {
    if (!isShortLinkHost(QUrl(link)))
        co_return link;
    // HEAD is tried first, and GET only when HEAD fails, each with its own limit, so with the
    // defaults one link can take up to about 22 seconds.
    const std::optional<QString> viaHead = co_await resolveOnce(client, link, false, limits.head);
    if (viaHead)
        co_return *viaHead;
    const std::optional<QString> viaGet = co_await resolveOnce(client, link, true, limits.get);
    if (viaGet)
        co_return *viaGet;
    co_return link;
}

QCoro::Task<QStringList> expandShortLinks(QString text, ShortLinkLimits limits) {
    const QStringList links = extractLinks(text);
    if (links.isEmpty())
        co_return QStringList();
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> client(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    QStringList expanded;
    expanded.reserve(links.size());
    for (const QString &link : links) {
        // A link that cannot be expanded comes back unchanged, so the result keeps one entry per
        // link, in the same order.
        const QString result = co_await expandShortLink(client.get(), link, limits);
        expanded.append(result);
    }
    co_return expanded;
}

bool isFamilyLink(const QString &text) {
    static const char16_t *words[] = {u"youtube",    u"google",           u"googlevideo",
                                      u"ytimg",      u"youtube-nocookie", u"gstatic",
                                      u"googleapis", u"googleusercontent"};
    const QUrl url(text.trimmed());
    const QString host = url.isValid() ? url.host().toLower() : QString();
    if (host.isEmpty())
        return false;
    const QString shortDomain = Settings::familyShortDomain();
    // The host must equal the short domain or end in "." plus it: with "s.be", "a.s.be" matches
    // and "xs.be" does not. The words below match anywhere in the host.
    if (host == shortDomain || host.endsWith(u'.' + shortDomain))
        return true;
    for (const char16_t *word : words) {
        if (host.contains(QStringView(word)))
            return true;
    }
    return false;
}
