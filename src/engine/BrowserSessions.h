#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Browser whose signed-in session the engine may borrow; none means no browser cookies.
using BrowserChoice = std::optional<QString>;

// None first, then chrome, firefox, safari, brave, vivaldi and opera.
QList<BrowserChoice> browserSessions();
// "--cookies-from-browser <name>", or nothing for none.
QStringList cookieArgs(const BrowserChoice &choice);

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

// The one loop over the browser sessions, shared by analysis and downloads. For each choice in
// order it runs `attempt(choice, variant)` for variant 0 to variants - 1 (the fallback format
// selectors of a download; a single run for an analysis) until a run succeeds. After a failed
// run without browser cookies it always goes on; after a failed run with a browser it goes on
// only when the error is an access error, and otherwise does what `afterOther` says. Returns
// the successful outcome, or the last failed one. Outcome has `bool succeeded` and
// `QString error`; a failure that `attempt` throws ends the loop.
template <typename Outcome, typename Attempt>
QCoro::Task<Outcome> trySessions(qsizetype variants, AfterOtherFailure afterOther,
                                 Attempt attempt) {
    Outcome last{};
    for (const BrowserChoice &browser : browserSessions()) {
        for (qsizetype variant = 0; variant < variants; ++variant) {
            last = co_await attempt(browser, variant);
            if (last.succeeded)
                co_return last;
            if (browser && !isAccessError(last.error)) {
                if (afterOther == AfterOtherFailure::Stop)
                    co_return last;
                break;
            }
        }
    }
    co_return last;
}
