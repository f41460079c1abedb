#include "messages/Messages.h"

#include "base/WhiteSpace.h"
#include "engine/BrowserSessions.h"

#include <QRegularExpression>

namespace {

const QString kSiteAccess = QStringLiteral(
    "This link needs site access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, "
    "open/play the video once, then try again. The desktop engine will reuse that browser "
    "session automatically.");

const QRegularExpression &platformExceptionPrefix() {
    static const QRegularExpression pattern(QStringLiteral(R"(PlatformException\([^,]+,)") +
                                            WhiteSpace::pattern() + u'*');
    return pattern;
}

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

} // namespace

QString friendlyMessage(const QString &text) {
    static const QRegularExpression androidCode(QStringLiteral("ANDROID_[A-Z_]+"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression engineName(QStringLiteral("yt-dlp"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression engineNameJoined(QStringLiteral("ytdlp"),
                                                     QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression traceback(u',' + WhiteSpace::pattern() +
                                              QStringLiteral(R"(*Traceback[\s\S]*$)"));
    // The engine's own request to file a bug with its project, up to the end of its line: once
    // the engine's name is hidden it would point at an address that does not exist.
    static const QRegularExpression bugReportRequest(
        u";?" + WhiteSpace::pattern() + QStringLiteral("*please report this issue on[^\n]*"),
        QRegularExpression::CaseInsensitiveOption);

    QString cleaned = text;
    cleaned.remove(platformExceptionPrefix());
    cleaned.remove(bugReportRequest);
    cleaned.replace(androidCode, QStringLiteral("Engine"));
    cleaned.replace(engineName, QStringLiteral("engine"));
    cleaned.replace(engineNameJoined, QStringLiteral("engine"));
    cleaned.remove(traceback);
    cleaned = WhiteSpace::trimmed(cleaned);

    const QString lowered = cleaned.toLower();
    if (containsAny(lowered, {u"drm", u"encrypted", u"protected content", u"widevine"}))
        return QStringLiteral("This stream is DRM protected. The app cannot download DRM video; "
                              "try another non-DRM link.");
    if (asksForSignIn(lowered))
        return kSiteAccess;
    if (containsAny(lowered, {u"not available in your country", u"geo", u"region", u"country"}))
        return QStringLiteral("This video is region restricted. Open the link in Site Login with "
                              "the required account/region, then try again.");
    if (containsAny(lowered,
                    {u"unsupported url", u"not supported", u"no video formats", u"no formats"}))
        return QStringLiteral("This link is not directly supported. If it is a private/login "
                              "page, use Menu > Site Login first; otherwise try the direct "
                              "video/HLS link.");
    if (containsAny(lowered, {u"403", u"401", u"forbidden", u"unauthorized"}))
        return QStringLiteral("The site blocked access. Sign in with Chrome, Edge, Firefox, "
                              "Brave, or Safari, open/play the video once, then try again. The "
                              "desktop engine will reuse that browser session automatically.");
    return cleaned;
}

QString cleanStartupError(const QString &errorText) {
    // Everything from the first comma on.
    static const QRegularExpression fromComma(QStringLiteral(R"(,[\s\S]*$)"));
    QString cleaned = errorText;
    cleaned.remove(platformExceptionPrefix());
    cleaned.remove(fromComma);
    cleaned = WhiteSpace::trimmed(cleaned);
    return cleaned.isEmpty() ? QStringLiteral("Starting app...") : cleaned;
}
