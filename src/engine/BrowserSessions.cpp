#include "engine/BrowserSessions.h"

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

bool isAccessError(const QString &text) {
    static const char16_t *words[] = {u"login",        u"sign in",        u"signin",
                                      u"account",      u"cookie",         u"private",
                                      u"members-only", u"subscriber",     u"forbidden",
                                      u"unauthorized", u"http error 401", u"http error 403"};
    const QString lowered = text.toLower();
    for (const char16_t *word : words) {
        if (lowered.contains(QStringView(word)))
            return true;
    }
    return false;
}
