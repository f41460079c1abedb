#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QString>

// The Netscape cookie-file text that the engine reads with "--cookies": a header, then one line
// per cookie with the tab-separated fields domain, include-subdomains flag, path, secure flag,
// expiry in seconds since the epoch (0 for a session cookie), name and value. HttpOnly cookies
// carry the "#HttpOnly_" prefix before their domain. A cookie that the format cannot carry (a
// tab or line break in a field, no domain) is left out rather than written broken.
QByteArray netscapeCookieText(const QList<QNetworkCookie> &cookies);

// Writes the text as the whole file: into an owner-only (0600) temporary beside it, then renamed
// into place, so a reader finds the old or the new file, whole. Throws a Failure naming the path
// (never the content) when it cannot.
void writeCookieFile(const QString &path, const QByteArray &text);
