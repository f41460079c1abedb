/*
 * Finds the browsers on this machine whose profile folders the engine can borrow cookies from, and
 * builds the engine's cookie argument for the chosen one. browserSessions walks browserNames in
 * order. For each browser it checks the usual folders for the platform, then, outside macOS, the
 * snap and flatpak folders. It records canonical paths, so one folder reached by two paths is
 * listed once. The remaining functions sort failure texts by case-insensitive substring matches,
 * which the session loop uses to decide whether to try another browser.
 */
#include "engine/BrowserSessions.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Only the text is lowered; the words are matched as written, so each must already be lowercase to
// match.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    const QString lowered = text.toLower();
    for (const char16_t *word : words) {
        if (lowered.contains(QStringView(word)))
            return true;
    }
    return false;
}

} // namespace

QString BrowserSession::engineValue() const {
    // Browser "firefox" with folder "/home/u/snap/firefox/common/.mozilla/firefox" gives
    // "firefox:/home/u/snap/firefox/common/.mozilla/firefox"; an empty folder gives plain
    // "firefox".
    return profileFolder.isEmpty() ? browser : browser + u':' + profileFolder;
}

QStringList browserNames() {
    return {QStringLiteral("chrome"),  QStringLiteral("firefox"), QStringLiteral("safari"),
            QStringLiteral("brave"),   QStringLiteral("vivaldi"), QStringLiteral("opera"),
            QStringLiteral("chromium")};
}

namespace {

// The browser's profile folder where its own installer puts it.
QStringList usualFolders(const QString &browser) {
    const QString home = QDir::homePath();
#ifdef Q_OS_MACOS
    // On macOS every browser but Safari lives under Application Support; Safari gets two cookie
    // folders, the second inside its sandbox container.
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
    return folders;
#else
    // XDG_CONFIG_HOME is used when set and not empty, else ~/.config. Firefox ignores it: its
    // folder is always ~/.mozilla/firefox.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = home + QStringLiteral("/.config");
    config += u'/';
    if (browser == u"chrome")
        return {config + QStringLiteral("google-chrome")};
    if (browser == u"brave")
        return {config + QStringLiteral("BraveSoftware/Brave-Browser")};
    if (browser == u"vivaldi")
        return {config + QStringLiteral("vivaldi")};
    if (browser == u"opera")
        return {config + QStringLiteral("opera")};
    if (browser == u"chromium")
        return {config + QStringLiteral("chromium")};
    if (browser == u"firefox")
        return {home + QStringLiteral("/.mozilla/firefox")};
    return {}; // Safari exists only on macOS.
#endif
}

// The browser's profile folders of a snap or flatpak install, under the home folder. A snap
// keeps its data in ~/snap/<name>/current (its home) or ~/snap/<name>/common, a flatpak in
// ~/.var/app/<app id> (whose config/ is its XDG config folder).
QStringList containedFolders(const QString &browser) {
#ifdef Q_OS_MACOS
    Q_UNUSED(browser);
    return {};
#else
    // Several rows may share a browser name; each matching folder is returned, in table order.
    static const std::pair<const char16_t *, const char16_t *> places[] = {
        {u"chrome", u".var/app/com.google.Chrome/config/google-chrome"},
        {u"firefox", u"snap/firefox/common/.mozilla/firefox"},
        {u"firefox", u".var/app/org.mozilla.firefox/.mozilla/firefox"},
        {u"brave", u"snap/brave/current/.config/BraveSoftware/Brave-Browser"},
        {u"brave", u".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
        {u"vivaldi", u"snap/vivaldi/current/.config/vivaldi"},
        {u"vivaldi", u".var/app/com.vivaldi.Vivaldi/config/vivaldi"},
        {u"opera", u"snap/opera/current/.config/opera"},
        {u"opera", u".var/app/com.opera.Opera/config/opera"},
        {u"chromium", u"snap/chromium/common/chromium"},
        {u"chromium", u".var/app/org.chromium.Chromium/config/chromium"},
        {u"chromium", u".var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium"},
    };
    const QString home = QDir::homePath() + u'/';
    QStringList folders;
    for (const auto &[name, folder] : places) {
        if (browser == QStringView(name))
            folders << home + QString::fromUtf16(folder);
    }
    return folders;
#endif
}

} // namespace

QList<BrowserChoice> browserSessions() {
    // The list starts with the empty choice, so the first attempt always runs without browser
    // cookies.
    QList<BrowserChoice> sessions{std::nullopt};
    QSet<QString> seen; // canonical folders
    for (const QString &browser : browserNames()) {
        bool usualFound = false;
        // Safari's two usual folders yield at most one session, with no profile folder since the
        // engine finds usual places itself, yet every existing one is recorded as seen.
        for (const QString &folder : usualFolders(browser)) {
            const QFileInfo info(folder);
            if (!info.isDir())
                continue;
            // canonicalFilePath resolves links, so a snap or flatpak folder that is a link to the
            // usual one, or the other way round, compares equal and is skipped below.
            seen.insert(info.canonicalFilePath());
            if (!usualFound)
                sessions.append(BrowserSession{browser, QString()});
            usualFound = true;
        }
        for (const QString &folder : containedFolders(browser)) {
            const QFileInfo info(folder);
            if (!info.isDir() || seen.contains(info.canonicalFilePath()))
                continue;
            seen.insert(info.canonicalFilePath());
            // The folder is passed as written, not in its canonical form.
            sessions.append(BrowserSession{browser, folder});
        }
    }
    return sessions;
}

QStringList cookieArgs(const BrowserChoice &choice) {
    // The empty choice gives no arguments, so the engine runs without cookies.
    if (!choice)
        return {};
    return {QStringLiteral("--cookies-from-browser"), choice->engineValue()};
}

bool isCookieStoreError(const QString &text) {
    return containsAny(text, {u"cookies database", u"cookie database", u"failed to decrypt",
                              u"unsupported platform", u"keyring"});
}

bool asksForSignIn(const QString &text) {
    // A word anywhere in the text counts, so "Private video" matches through "private" and any
    // text mentioning cookies matches through "cookie".
    return containsAny(text, {u"login", u"sign in", u"signin", u"account", u"cookie", u"private",
                              u"members-only", u"subscriber"});
}

bool isAccessError(const QString &text) {
    // The text is lowered before matching, so "HTTP Error 403" counts even without a sign-in word.
    return asksForSignIn(text) ||
           containsAny(text, {u"forbidden", u"unauthorized", u"http error 401", u"http error 403"});
}
