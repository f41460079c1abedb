#include "links/LinkExtractor.h"

#include "base/WhiteSpace.h"

#include <QSet>
#include <QUrl>
#include <QVarLengthArray>

const QString linkPattern = QStringLiteral(
    R"((?:(?:https?:\/\/|www\.)[^\s<>"']+|(?:[a-zA-Z0-9-]+\.)+(?:online|social|cloud|media|)"
    R"(video|info|link|shop|site|vip|xyz|app|com|dev|net|org|top|be|cc|cn|co|in|io|it|jp|ly|)"
    R"(me|mm|ru|tv)(?=$|[\/?#:]|[\s<>"'.,;!?)}\]])(?::[0-9]+)?(?:[\/?#][^\s<>"']*)?))");

namespace {

using WhiteSpace::isSpace;

// Characters that end every candidate: white space, <, >, " and '.
bool isStop(char16_t c) {
    return c == u'<' || c == u'>' || c == u'"' || c == u'\'' || isSpace(c);
}

bool isAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isLabelChar(char16_t c) {
    return isAsciiAlnum(c) || c == u'-';
}

char16_t lowerAscii(char16_t c) {
    // Adds the gap between ASCII upper and lower case (32), so 'H' (72) becomes 'h' (104). Every
    // other code unit, including non-ASCII letters, is returned unchanged.
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// The prefix must already be lower case. The check fails when fewer than prefix.size() characters
// remain before end, so it never reads past the run.
bool startsWithNoCase(QStringView text, qsizetype at, qsizetype end, std::u16string_view prefix) {
    if (end - at < static_cast<qsizetype>(prefix.size()))
        return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
        if (lowerAscii(text[at + static_cast<qsizetype>(k)].unicode()) != prefix[k])
            return false;
    }
    return true;
}

bool isListedEnding(QStringView word) {
    static const QSet<QString> endings = {
        QStringLiteral("online"), QStringLiteral("social"), QStringLiteral("cloud"),
        QStringLiteral("media"),  QStringLiteral("video"),  QStringLiteral("info"),
        QStringLiteral("link"),   QStringLiteral("shop"),   QStringLiteral("site"),
        QStringLiteral("vip"),    QStringLiteral("xyz"),    QStringLiteral("app"),
        QStringLiteral("com"),    QStringLiteral("dev"),    QStringLiteral("net"),
        QStringLiteral("org"),    QStringLiteral("top"),    QStringLiteral("be"),
        QStringLiteral("cc"),     QStringLiteral("cn"),     QStringLiteral("co"),
        QStringLiteral("in"),     QStringLiteral("io"),     QStringLiteral("it"),
        QStringLiteral("jp"),     QStringLiteral("ly"),     QStringLiteral("me"),
        QStringLiteral("mm"),     QStringLiteral("ru"),     QStringLiteral("tv")};
    // Every listed ending is 2 to 6 letters long, so shorter or longer words are rejected before a
    // lowered copy is built for the set lookup.
    if (word.size() < 2 || word.size() > 6)
        return false;
    return endings.contains(word.toString().toLower());
}

// Characters allowed right after an ending (besides the end of the run).
bool isEndingBoundary(char16_t c) {
    switch (c) {
    case u'/':
    case u'?':
    case u'#':
    case u':':
    case u'.':
    case u',':
    case u';':
    case u'!':
    case u')':
    case u'}':
    case u']':
        return true;
    default:
        return false;
    }
}

// The prefix length of an "http://", "https://" or "www." candidate at `at`, or 0.
qsizetype schemeOrWwwPrefix(QStringView text, qsizetype at, qsizetype end) {
    if (startsWithNoCase(text, at, end, u"http://"))
        return 7;
    if (startsWithNoCase(text, at, end, u"https://"))
        return 8;
    if (startsWithNoCase(text, at, end, u"www."))
        return 4;
    return 0;
}

struct BareDomainResult {
    qsizetype matchEnd = -1; // end of the match, or -1 when there is none at this start
    qsizetype failUntil = 0; // on failure: every start before this fails too
};

// The bare-domain form at `start` inside the run [start, end): labels each followed by ".",
// then a listed ending (the longest chain that works, as a backtracking matcher would choose),
// then an optional port and an optional path.
BareDomainResult matchBareDomain(QStringView text, qsizetype start, qsizetype end) {
    // Holds the index where each label after a "." starts: for "a.b.com/x" starting at 0, it holds
    // 2 and 4.
    QVarLengthArray<qsizetype, 16> dots; // positions just after each label's "."
    qsizetype pos = start;
    while (true) {
        qsizetype labelEnd = pos;
        while (labelEnd < end && isLabelChar(text[labelEnd].unicode()))
            ++labelEnd;
        // Collecting stops at an empty label, at a label that runs to the end of the run, or at a
        // label not followed by ".".
        if (labelEnd == pos || labelEnd >= end || text[labelEnd] != u'.') {
            // No further "label." here; every start inside this label run fails the same way.
            if (dots.isEmpty())
                return {-1, std::max(labelEnd, start + 1)};
            break;
        }
        pos = labelEnd + 1;
        dots.append(pos);
    }
    // lastRunEnd is where the label characters after the final dot stop; a failure lets the scan
    // resume there.
    qsizetype lastRunEnd = dots.back();
    while (lastRunEnd < end && isLabelChar(text[lastRunEnd].unicode()))
        ++lastRunEnd;

    // Tries the last dot first, so the longest chain wins. For "x.co.io", "io" is listed and the
    // match is the whole text. For "x.co.uk", "uk" is not listed, so the scan falls back to "co",
    // which is followed by the boundary ".", and the match is "x.co".
    for (qsizetype k = dots.size() - 1; k >= 0; --k) {
        const qsizetype at = dots[k];
        qsizetype wordEnd = at;
        // The ending word takes only letters and digits, so in "x.com-y" the word stops at "-",
        // which is not a boundary, and that dot is rejected.
        while (wordEnd < end && isAsciiAlnum(text[wordEnd].unicode()))
            ++wordEnd;
        if (!isListedEnding(text.mid(at, wordEnd - at)))
            continue;
        if (wordEnd < end && !isEndingBoundary(text[wordEnd].unicode()))
            continue;
        qsizetype matchEnd = wordEnd;
        // A port is taken only when ":" is followed by an ASCII digit, so "a.com:8080/x" extends
        // through "8080". A lone ":" or ":abc" leaves the match ending at the word, with the ":"
        // accepted as a boundary.
        if (matchEnd + 1 < end && text[matchEnd] == u':' && text[matchEnd + 1].isDigit() &&
            text[matchEnd + 1].unicode() < 128) {
            ++matchEnd;
            while (matchEnd < end && text[matchEnd].unicode() < 128 && text[matchEnd].isDigit())
                ++matchEnd;
        }
        // A "/", "?" or "#" after the ending or port takes the rest of the run, because the path
        // accepts any character that is not a stop.
        if (matchEnd < end &&
            (text[matchEnd] == u'/' || text[matchEnd] == u'?' || text[matchEnd] == u'#'))
            matchEnd = end;
        return {matchEnd, 0};
    }
    return {-1, std::max(lastRunEnd, start + 1)};
}

} // namespace

QList<std::pair<qsizetype, qsizetype>> findLinkCandidates(QStringView text) {
    QList<std::pair<qsizetype, qsizetype>> spans;
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    while (runStart < size) {
        while (runStart < size && isStop(text[runStart].unicode()))
            ++runStart;
        qsizetype runEnd = runStart;
        while (runEnd < size && !isStop(text[runEnd].unicode()))
            ++runEnd;
        // Scan the run [runStart, runEnd) for matches, leftmost first.
        qsizetype bareFailsUntil = runStart;
        qsizetype i = runStart;
        while (i < runEnd) {
            const qsizetype prefix = schemeOrWwwPrefix(text, i, runEnd);
            if (prefix > 0 && i + prefix < runEnd) {
                spans.append({i, runEnd});
                break;
            }
            // Starts before bareFailsUntil are known to fail the bare form, but they are still
            // tested for a prefix above.
            if (i >= bareFailsUntil) {
                const BareDomainResult bare = matchBareDomain(text, i, runEnd);
                if (bare.matchEnd >= 0) {
                    spans.append({i, bare.matchEnd});
                    // The scan resumes at the end of a bare match, so spans never overlap.
                    i = bare.matchEnd;
                    continue;
                }
                bareFailsUntil = bare.failUntil;
            }
            ++i;
        }
        runStart = runEnd;
    }
    return spans;
}

QString recomposeUrl(const QUrl &url) {
    QUrl copy = url;
    const QString scheme = copy.scheme();
    if ((scheme == u"http" && copy.port() == 80) || (scheme == u"https" && copy.port() == 443))
        copy.setPort(-1);
    return copy.toString(QUrl::FullyEncoded);
}

std::optional<QString> normaliseLink(const QString &candidate) {
    QString text = candidate.trimmed();

    // Words glued on with encoded spaces or plus signs: from the first "%20" or "+" after
    // which no "/", "?", "#", "&" or "=" follows.
    qsizetype lastSeparator = -1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'&' || c == u'=') {
            lastSeparator = i;
            break;
        }
    }
    // For "a.com/watch?v=1+more+words", the last separator is "=", and the first "+" after it cuts
    // the text to "a.com/watch?v=1". In "a.com/x%20y/z", a "/" follows the "%20", so nothing is
    // cut.
    for (qsizetype i = lastSeparator + 1; i < text.size(); ++i) {
        if (text.at(i) == u'+' || QStringView(text).mid(i, 3) == u"%20") {
            text.truncate(i);
            break;
        }
    }

    static const QString trailing = QStringLiteral(".,;:!?)]}>\"'");
    // Strips trailing punctuation one character at a time, so "a.com/x)." becomes "a.com/x".
    while (!text.isEmpty() && trailing.contains(text.back()))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;

    if (text.startsWith(u"www."))
        text.prepend(QStringLiteral("https://"));
    // Scheme test: a letter, then letters, digits, "+", "." or "-", then "://".
    qsizetype k = 0;
    const auto isSchemeStart = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    bool hasScheme = false;
    if (!text.isEmpty() && isSchemeStart(text.at(0))) {
        k = 1;
        while (k < text.size() &&
               (isSchemeStart(text.at(k)) || (text.at(k) >= u'0' && text.at(k) <= u'9') ||
                text.at(k) == u'+' || text.at(k) == u'.' || text.at(k) == u'-'))
            ++k;
        hasScheme = QStringView(text).mid(k, 3) == u"://";
    }
    if (!hasScheme)
        text.prepend(QStringLiteral("https://"));

    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme.isEmpty() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https") ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return recomposeUrl(url);
}

QStringList extractLinks(const QString &text) {
    QStringList links;
    QSet<QString> seen;
    for (const auto &[start, end] : findLinkCandidates(text)) {
        const auto link = normaliseLink(text.mid(start, end - start));
        if (!link || seen.contains(*link))
            continue;
        seen.insert(*link);
        links.append(*link);
    }
    return links;
}
