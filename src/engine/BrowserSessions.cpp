#include "engine/BrowserSessions.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    const QString lowered = text.toLower();
    for (const char16_t *word : words) {
        if (lowered.contains(QStringView(word)))
            return true;
    }
    return false;
}

} // namespace

QList<BrowserChoice> browserSessions() {
    return {std::nullopt,
            QStringLiteral("chrome"),
            QStringLiteral("firefox"),
            QStringLiteral("safari"),
            QStringLiteral("brave"),
            QStringLiteral("vivaldi"),
            QStringLiteral("opera")};
}

QStringList cookieArgs(const BrowserChoice &choice) {
    if (!choice)
        return {};
    return {QStringLiteral("--cookies-from-browser"), *choice};
}

bool hasBrowserProfile(const QString &browser) {
    const QString home = QDir::homePath();
#ifdef Q_OS_MACOS
    const QString support = home + QStringLiteral("/Library/Application Support/");
    QStringList folders;
    if (browser == u"chrome")
        folders << support + QStringLiteral("Google/Chrome");
    else if (browser == u"brave")
        folders << support + QStringLiteral("BraveSoftware/Brave-Browser");
    else if (browser == u"vivaldi")
        folders << support + QStringLiteral("Vivaldi");
    else if (browser == u"opera")
        folders << support + QStringLiteral("com.operasoftware.Opera");
    else if (browser == u"chromium")
        folders << support + QStringLiteral("Chromium");
    else if (browser == u"firefox")
        folders << support + QStringLiteral("Firefox");
    else if (browser == u"safari")
        folders << home + QStringLiteral("/Library/Cookies")
                << home +
                       QStringLiteral("/Library/Containers/com.apple.Safari/Data/Library/Cookies");
#else
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    config += u'/';
    QStringList folders;
    if (browser == u"chrome")
        folders << config + QStringLiteral("google-chrome");
    else if (browser == u"brave")
        folders << config + QStringLiteral("BraveSoftware/Brave-Browser");
    else if (browser == u"vivaldi")
        folders << config + QStringLiteral("vivaldi");
    else if (browser == u"opera")
        folders << config + QStringLiteral("opera");
    else if (browser == u"chromium")
        folders << config + QStringLiteral("chromium");
    else if (browser == u"firefox")
        folders << home + QStringLiteral("/.mozilla/firefox");
        // Safari exists only on macOS.
#endif
    for (const QString &folder : std::as_const(folders)) {
        if (QFileInfo(folder).isDir())
            return true;
    }
    return false;
}

bool isCookieStoreError(const QString &text) {
    return containsAny(text, {u"cookies database", u"cookie database", u"failed to decrypt",
                              u"unsupported platform", u"keyring"});
}

bool asksForSignIn(const QString &text) {
    return containsAny(text, {u"login", u"sign in", u"signin", u"account", u"cookie", u"private",
                              u"members-only", u"subscriber"});
}

bool isAccessError(const QString &text) {
    return asksForSignIn(text) ||
           containsAny(text, {u"forbidden", u"unauthorized", u"http error 401", u"http error 403"});
}
