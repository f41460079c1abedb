/*
 * Turns cookies into the text of the engine's cookie file and replaces that file in one step. The
 * text is written into a temporary file beside the target, synced to disk, then renamed over the
 * path. Every failure goes through fail, which throws a file-system Failure that carries the path
 * and the reason but none of the text.
 */
#include "site_login/CookieFile.h"

#include "base/Failure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// A tab would split the field in two and a CR or LF would end the line early, so any of them makes
// the cookie unwritable.
bool fitsOneField(const QByteArray &field) {
    return !field.contains('\t') && !field.contains('\n') && !field.contains('\r');
}

QByteArray flag(bool on) {
    return on ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
}

// Marked noreturn so callers can end a branch with it.
[[noreturn]] void fail(const QString &reason, const QString &path) {
    throw Failure(reason + QStringLiteral(", path = '") + path + u'\'', FailureKind::FileSystem);
}

} // namespace

QByteArray netscapeCookieText(const QList<QNetworkCookie> &cookies) {
    QByteArray text = QByteArrayLiteral("# Netscape HTTP Cookie File\n"
                                        "# Site sign-ins saved by Vidlark's Site Login.\n\n");
    for (const QNetworkCookie &cookie : cookies) {
        const QByteArray domain = cookie.domain().toUtf8();
        // A cookie with no path is written with "/" so the path field is never empty.
        const QByteArray path =
            cookie.path().isEmpty() ? QByteArrayLiteral("/") : cookie.path().toUtf8();
        if (domain.isEmpty() || !fitsOneField(domain) || !fitsOneField(path) ||
            !fitsOneField(cookie.name()) || !fitsOneField(cookie.value()))
            continue;
        // A session cookie is written with expiry 0; a persistent one never gets 0.
        const qint64 expiry = cookie.isSessionCookie()
                                  ? 0
                                  : std::max<qint64>(1, cookie.expirationDate().toSecsSinceEpoch());
        // The prefix goes in front of the domain on the same line, so the domain field still comes
        // first.
        if (cookie.isHttpOnly())
            text += "#HttpOnly_";
        // The subdomain flag follows the domain's leading dot: ".example.com" gives TRUE,
        // "example.com" gives FALSE.
        text += domain + '\t' + flag(domain.startsWith('.')) + '\t' + path + '\t' +
                flag(cookie.isSecure()) + '\t' + QByteArray::number(expiry) + '\t' + cookie.name() +
                '\t' + cookie.value() + '\n';
    }
    return text;
}

void writeCookieFile(const QString &path, const QByteArray &text) {
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder exists already.
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("Creation failed"), folder);
    // QTemporaryFile makes its file owner-only; the permissions are set again in case the
    // platform did otherwise.
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        fail(temporary.errorString(), path);
    // A short write counts as a failure. fsync puts the content on disk before the rename makes it
    // the file.
    if (!temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        temporary.write(text) != text.size() || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0)
        fail(temporary.errorString(), temporary.fileName());
    temporary.close();
    // The rename replaces an existing file at path in one step, and errno gives its reason on
    // failure.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)), path);
    // Until here, any thrown Failure leaves auto-removal on, so the temporary's destructor deletes
    // the partial file.
    temporary.setAutoRemove(false); // it is the file now
}
