#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A browser whose signed-in session the engine may borrow: the engine's name for it ("chrome",
// "firefox", ...) and, for a browser installed as a snap or a flatpak, the folder that holds its
// profiles, which the engine is then given; empty for a browser in its usual place, where the
// engine finds it by itself.
struct BrowserSession {
    QString browser;
    QString profileFolder;

    // What follows "--cookies-from-browser": "firefox", or "firefox:<folder>".
    QString engineValue() const;
    friend bool operator==(const BrowserSession &, const BrowserSession &) = default;
};

// The session a run borrows; none means no browser cookies.
using BrowserChoice = std::optional<BrowserSession>;

// The browsers that are tried, in order: chrome, firefox, safari, brave, vivaldi, opera, and
// chromium.
QStringList browserNames();
// None first, then for each browser in order every place on this machine that holds its
// profiles: its usual folder, then (on Linux) its snap and flatpak folders under the home
// folder (~/snap/<name>/..., ~/.var/app/<app id>/...). A browser with none is not tried; a
// folder that is another's under another name counts once.
QList<BrowserChoice> browserSessions();
// "--cookies-from-browser <engineValue>", or nothing for none.
QStringList cookieArgs(const BrowserChoice &choice);
// True when a failure text is about reading a browser's cookie store (no cookies database,
// decryption, keyring, unsupported platform) rather than about the site.
bool isCookieStoreError(const QString &text);

// True when a failure text looks like missing site access: it asks for a sign-in (see
// asksForSignIn) or reports a refusal (forbidden, unauthorized, HTTP error 401 or 403).
bool isAccessError(const QString &text);
// True when a text asks for a signed-in session: login, sign in, account, cookies, a private,
// members-only or subscriber video.
bool asksForSignIn(const QString &text);

// What happens after a run with a browser fails for another reason than site access.
enum class AfterOtherFailure {
    Stop,        // no further browser is tried
    NextBrowser, // the variants left for this browser are skipped
};

// The one loop over the browser sessions, shared by analysis and downloads. For each choice of
// browserSessions() in order it runs `attempt(choice, variant)`
// for variant 0 to variants - 1 (the fallback format selectors of a download; a single run for
// an analysis) until a run succeeds. After a failed run without browser cookies it always goes
// on; after a failed run with a browser it goes on only when the error is an access error, and
// otherwise does what `afterOther` says. Returns the successful outcome, or else the last
// failed one whose error came from the site rather than from a browser's cookie store (the
// last failed one when there is none). Outcome has `bool succeeded` and `QString error`; a
// failure that `attempt` throws ends the loop.
template <typename Outcome, typename Attempt>
QCoro::Task<Outcome> trySessions(qsizetype variants, AfterOtherFailure afterOther,
                                 Attempt attempt) {
    Outcome last{};
    std::optional<Outcome> lastFromSite;
    for (const BrowserChoice &browser : browserSessions()) {
        for (qsizetype variant = 0; variant < variants; ++variant) {
            last = co_await attempt(browser, variant);
            if (last.succeeded)
                co_return last;
            if (!isCookieStoreError(last.error))
                lastFromSite = last;
            if (browser && !isAccessError(last.error)) {
                if (afterOther == AfterOtherFailure::Stop)
                    co_return lastFromSite ? *lastFromSite : last;
                break;
            }
        }
    }
    co_return lastFromSite ? *lastFromSite : last;
}
