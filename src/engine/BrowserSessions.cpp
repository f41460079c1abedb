#include "engine/BrowserSessions.h"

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

bool asksForSignIn(const QString &text) {
    return containsAny(text, {u"login", u"sign in", u"signin", u"account", u"cookie", u"private",
                              u"members-only", u"subscriber"});
}

bool isAccessError(const QString &text) {
    return asksForSignIn(text) ||
           containsAny(text, {u"forbidden", u"unauthorized", u"http error 401", u"http error 403"});
}
