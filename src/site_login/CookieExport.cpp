/*
 * Holds the browser's cookies in memory and writes them to one file, either after changes settle
 * or at once. Each add or remove restarts a single-shot timer, and its timeout exports, only
 * logging a failure. exportNow and forget write immediately and cancel any pending timeout. An
 * export sorts a copy of the list, so the file does not depend on the order cookies arrived in. An
 * empty list deletes the file instead.
 */
#include "site_login/CookieExport.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "site_login/CookieFile.h"

#include <QFile>

#include <algorithm>
#include <tuple>

CookieExport::CookieExport(QString file, std::chrono::milliseconds settleTime, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, &CookieExport::exportSettled);
}

void CookieExport::add(const QNetworkCookie &cookie) {
    // A cookie with the same identifier (name, domain and path) replaces the held one in place, so
    // a cookie reported twice stays one entry holding the newer value.
    const auto same =
        std::find_if(m_cookies.begin(), m_cookies.end(), [&cookie](const QNetworkCookie &held) {
            return held.hasSameIdentifier(cookie);
        });
    if (same != m_cookies.end())
        *same = cookie;
    else
        m_cookies.append(cookie);
    exportLater();
}

void CookieExport::remove(const QNetworkCookie &cookie) {
    // Only a removal that matched a held cookie schedules an export; a drop for an unknown cookie
    // leaves the timer alone.
    if (m_cookies.removeIf(
            [&cookie](const QNetworkCookie &held) { return held.hasSameIdentifier(cookie); }) > 0)
        exportLater();
}

void CookieExport::exportLater() {
    // start() restarts a running single-shot timer, so changes 100 ms apart with a 500 ms settle
    // time export once, 500 ms after the last.
    m_settle.start();
}

void CookieExport::exportSettled() {
    try {
        exportNow();
    } catch (const Failure &failure) {
        // The next change or the user's Done tries again, and Done reports its failure.
        qCInfo(lcSiteLogin) << "could not export the site cookies:" << failure.text();
    }
}

void CookieExport::exportNow() {
    // Stopping first keeps an earlier pending timeout from writing the same list again after this
    // write.
    m_settle.stop();
    if (m_cookies.isEmpty()) {
        if (QFile::exists(m_file) && !QFile::remove(m_file))
            throw Failure(QStringLiteral("Deletion failed, path = '") + m_file + u'\'',
                          FailureKind::FileSystem);
        return;
    }
    QList<QNetworkCookie> ordered = m_cookies;
    const auto key = [](const QNetworkCookie &cookie) {
        return std::make_tuple(cookie.domain(), cookie.path(), cookie.name());
    };
    // Sorting by domain, then path, then name gives the same text for the same set of cookies,
    // whatever order the store reported them in; m_cookies itself keeps arrival order.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [&key](const QNetworkCookie &a, const QNetworkCookie &b) { return key(a) < key(b); });
    writeCookieFile(m_file, netscapeCookieText(ordered));
}

void CookieExport::forget() {
    // With the list emptied, exportNow takes its empty branch and deletes the file; a failed
    // deletion throws to the caller.
    m_cookies.clear();
    exportNow();
}
