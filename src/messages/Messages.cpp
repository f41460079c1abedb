#include "messages/Messages.h"

#include "base/WhiteSpace.h"
#include "engine/BrowserSessions.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <optional>

namespace {

// The failure table: plain words for the errors users meet most, in the user's language.
const char *const kSiteAccess = QT_TRANSLATE_NOOP(
    "Messages",
    "This link needs site access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, "
    "open/play the video once, then try again. The desktop engine will reuse that browser "
    "session automatically.");
const char *const kBlockedAccess = QT_TRANSLATE_NOOP(
    "Messages",
    "The site blocked access. Sign in with Chrome, Edge, Firefox, Brave, or Safari, open/play "
    "the video once, then try again. The desktop engine will reuse that browser session "
    "automatically.");
const char *const kDrm = QT_TRANSLATE_NOOP(
    "Messages",
    "This stream is DRM protected. The app cannot download DRM video; try another non-DRM link.");
const char *const kRegion = QT_TRANSLATE_NOOP(
    "Messages", "This video is region restricted. Open the link in Site Login with the required "
                "account/region, then try again.");
const char *const kUnsupported = QT_TRANSLATE_NOOP(
    "Messages", "This link is not directly supported. If it is a private/login page, use Menu > "
                "Site Login first; otherwise try the direct video/HLS link.");

QString translated(const char *text) {
    return QCoreApplication::translate("Messages", text);
}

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

namespace {

// The raw text without what the user should never read: platform prefixes, the engine's name,
// its request to file a bug, a traceback.
QString cleanedText(const QString &text) {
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
    return WhiteSpace::trimmed(cleaned);
}

// The failure table's row for a cleaned text (its source text), or none when no row matches.
const char *tableRow(const QString &cleaned) {
    const QString lowered = cleaned.toLower();
    if (containsAny(lowered, {u"drm", u"encrypted", u"protected content", u"widevine"}))
        return kDrm;
    if (asksForSignIn(lowered))
        return kSiteAccess;
    if (containsAny(lowered, {u"not available in your country", u"geo", u"region", u"country"}))
        return kRegion;
    if (containsAny(lowered,
                    {u"unsupported url", u"not supported", u"no video formats", u"no formats"}))
        return kUnsupported;
    if (containsAny(lowered, {u"403", u"401", u"forbidden", u"unauthorized"}))
        return kBlockedAccess;
    return nullptr;
}

// The failure table's text for a cleaned text, or none when no row matches.
std::optional<QString> tableText(const QString &cleaned) {
    if (const char *row = tableRow(cleaned))
        return translated(row);
    return std::nullopt;
}

// A short line for an HTTP status or a network failure named in the text, or none.
std::optional<QString> networkText(const QString &cleaned) {
    static const QRegularExpression httpError(QStringLiteral(R"(HTTP Error (\d{3}))"));
    if (const QRegularExpressionMatch match = httpError.match(cleaned); match.hasMatch()) {
        const int status = match.captured(1).toInt();
        const QString code = match.captured(1);
        if (status == 404 || status == 410)
            //: %1 is the HTTP status code.
            return QCoreApplication::translate("Messages", "Page not found (%1)").arg(code);
        if (status == 429)
            return QCoreApplication::translate(
                "Messages", "The site is refusing too many requests (429); try again later");
        if (status >= 500)
            return QCoreApplication::translate("Messages", "The site had a server error (%1)")
                .arg(code);
        return QCoreApplication::translate("Messages", "The site refused the download (%1)")
            .arg(code);
    }
    const QString lowered = cleaned.toLower();
    if (containsAny(lowered, {u"timed out", u"timeout"}))
        return QCoreApplication::translate("Messages", "The site did not answer in time");
    if (containsAny(lowered, {u"name or service not known", u"name resolution",
                              u"getaddrinfo failed", u"no address associated"}))
        return QCoreApplication::translate("Messages", "The site's address could not be found");
    if (containsAny(lowered, {u"connection refused", u"connection reset"}))
        return QCoreApplication::translate("Messages", "The site could not be reached");
    if (containsAny(lowered, {u"no space left on device"}))
        return QCoreApplication::translate("Messages", "No space left on the disk");
    return std::nullopt;
}

} // namespace

QString friendlyMessage(const QString &text) {
    const QString cleaned = cleanedText(text);
    return tableText(cleaned).value_or(cleaned);
}

bool suggestsSignIn(const QString &text) {
    const char *row = tableRow(cleanedText(text));
    return row == kSiteAccess || row == kBlockedAccess;
}

QString failureHeadline(const QString &error) {
    const QString cleaned = cleanedText(error);
    if (std::optional<QString> text = tableText(cleaned))
        return *text;
    if (std::optional<QString> text = networkText(cleaned))
        return *text;
    // The engine's first error line, without its prefix and the site's tag; the warnings
    // around it are details.
    static const QRegularExpression errorLine(
        QStringLiteral(R"(^ERROR:\s*(?:\[[^\]]*\]\s*)?(?:[^\s:]+:\s*)?(.+)$)"),
        QRegularExpression::MultilineOption);
    if (const QRegularExpressionMatch match = errorLine.match(cleaned); match.hasMatch())
        return WhiteSpace::trimmed(match.captured(1));
    const QStringList lines = cleaned.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.trimmed().startsWith(QStringLiteral("WARNING:")))
            return WhiteSpace::trimmed(line);
    }
    return cleaned;
}

QString cleanStartupError(const QString &errorText) {
    // Everything from the first comma on.
    static const QRegularExpression fromComma(QStringLiteral(R"(,[\s\S]*$)"));
    QString cleaned = errorText;
    cleaned.remove(platformExceptionPrefix());
    cleaned.remove(fromComma);
    cleaned = WhiteSpace::trimmed(cleaned);
    return cleaned.isEmpty() ? QCoreApplication::translate("Messages", "Starting app...") : cleaned;
}
