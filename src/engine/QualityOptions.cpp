/*
 * Turns the engine's list of format objects into the download choices offered for a link, and
 * derives the format selectors used when a download is attempted. Field reads go through
 * FormatFields, which throws a Failure when a numeric field holds another JSON type.
 * buildQualityOptions keeps video formats and sound-only formats, drops repeats by a key of their
 * raw fields, and sorts them, with the "best" choice first and "Audio only" last. Each video
 * option gets a label, a selector that pairs a sound-less video with one chosen audio stream, and
 * a size estimate that adds that audio's size. Both audio lookups are made once per list through
 * LazyAudio.
 */
#include "engine/QualityOptions.h"

#include "base/Failure.h"
#include "base/JsonText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The engine writes this for an absent codec; it is also the fallback for a missing codec field,
// so a missing field counts as none.
const QString kNone = QStringLiteral("none");

// A missing or null field gives nullopt, and any other non-number type throws; for example the
// string "720" as a height throws rather than being parsed.
std::optional<double> number(const QJsonObject &format, QStringView key) {
    const QJsonValue value = format.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw Failure(QStringLiteral("format field \"") + key.toString() +
                          QStringLiteral("\" is not a number: ") + JsonText::text(value),
                      FailureKind::Type);
    return value.toDouble();
}

QString lower(const QJsonObject &format, QStringView key) {
    return FormatFields::text(format, key).toLower();
}

// Both fields are compared in lower case, so "MHTML" matches too.
bool isMhtml(const QJsonObject &format) {
    return lower(format, u"ext") == u"mhtml" || lower(format, u"protocol").contains(u"mhtml");
}

// std::round rounds halves away from zero, so 29.97 gives "30" and 127.5 gives "128".
QString rounded(double value) {
    return QString::number(std::round(value), 'f', 0);
}

// Audio streams considered for a video stream's size: sound without picture, no storyboards.
bool isSizeAudioCandidate(const QJsonObject &format) {
    return FormatFields::text(format, u"acodec", kNone) != kNone &&
           FormatFields::text(format, u"vcodec", kNone) == kNone &&
           !lower(format, u"protocol").contains(u"mhtml");
}

// The first candidate is taken even at rate 0, and the strict comparison keeps the earliest of
// equal rates. Unlike bestMergeAudio, no format_id is needed here, because only the size is read.
std::optional<QJsonObject> highestBitrateAudio(const QList<QJsonObject> &formats) {
    std::optional<QJsonObject> best;
    double bestRate = 0;
    for (const QJsonObject &format : formats) {
        if (!isSizeAudioCandidate(format))
            continue;
        const double rate = FormatFields::bitrate(format);
        if (!best || rate > bestRate) {
            best = format;
            bestRate = rate;
        }
    }
    return best;
}

// A sound-only stream picked from the whole list on first use, then remembered: its fields are
// read only when some video option needs it.
class LazyAudio {
public:
    using Finder = std::optional<QJsonObject> (*)(const QList<QJsonObject> &);
    // Only a reference to the list is kept, so the list must outlive the object; in
    // buildQualityOptions both live in the same scope.
    LazyAudio(const QList<QJsonObject> &formats, Finder finder)
        : m_formats(formats)
        , m_finder(finder) {}
    const std::optional<QJsonObject> &get() {
        // The outer optional records that the search ran, and the inner one whether it found
        // anything. This keeps a search that found nothing from being repeated for every video.
        if (!m_found)
            m_found = m_finder(m_formats);
        return *m_found;
    }

private:
    const QList<QJsonObject> &m_formats;
    Finder m_finder;
    std::optional<std::optional<QJsonObject>> m_found;
};

// A format with its own sound and a known size is returned as it is. Otherwise the size audio's
// filesize (or filesize_approx) is added; for example, a 50,000,000-byte silent video plus a
// 3,000,000-byte audio gives 53,000,000.
qint64 estimateWithAudio(const QJsonObject &format, LazyAudio &sizeAudio) {
    const qint64 size = FormatFields::fileSize(format);
    if (size > 0 && FormatFields::text(format, u"acodec", kNone) != kNone)
        return size;
    const std::optional<QJsonObject> &audio = sizeAudio.get();
    if (!audio)
        return size;
    auto audioSize = FormatFields::integer(*audio, u"filesize");
    if (!audioSize)
        audioSize = FormatFields::integer(*audio, u"filesize_approx");
    if (!audioSize)
        return size;
    qint64 total = 0;
    // On overflow the sum saturates to the largest qint64 when the audio size is positive and to 0
    // otherwise. A total of 0 or less then falls back to the video's own size.
    if (__builtin_add_overflow(size, *audioSize, &total))
        total = *audioSize > 0 ? std::numeric_limits<qint64>::max() : 0;
    return total > 0 ? total : size;
}

// A format that already has sound is selected by its id alone, and a silent one is paired with the
// merge audio. For example, "137" with audio "140" gives "137+140".
QString selectorWithAudio(const QJsonObject &format, LazyAudio &mergeAudio) {
    const QString id = FormatFields::text(format, u"format_id");
    if (id.isEmpty())
        return bestVideoAudioSelector;
    if (FormatFields::text(format, u"acodec", kNone) != kNone)
        return id;
    if (const std::optional<QJsonObject> &audio = mergeAudio.get()) {
        const QString audioId = FormatFields::text(*audio, u"format_id");
        if (!audioId.isEmpty())
            return id + u'+' + audioId;
    }
    // No audio format of a known codec: the site may still have one (a stream group the engine
    // knows too little of to name its codec). Let the engine add its best audio, and take the
    // video alone only where there is none.
    return id + QStringLiteral("+bestaudio/") + id;
}

// The option together with the fields it is sorted by. Audio-only entries use height -1, so they
// sort after every video, whose height is at least 1.
struct OptionSortKey {
    QualityOption option;
    qint64 height = 0;
    qint64 width = 0;
    double fps = 0;
    double bitrate = 0;
    bool hasAudio = false;
};

} // namespace

namespace FormatFields {

QString text(const QJsonObject &format, QStringView key, const QString &fallback) {
    return JsonText::optionalText(format.value(key)).value_or(fallback);
}

std::optional<qint64> integer(const QJsonObject &format, QStringView key) {
    const auto value = number(format, key);
    if (!value)
        return std::nullopt;
    return JsonText::wholeNumber(*value);
}

std::optional<double> real(const QJsonObject &format, QStringView key) {
    return number(format, key);
}

// An abr that is present is returned even when it is 0; tbr is read only when abr is missing or
// null.
double bitrate(const QJsonObject &format) {
    if (const auto abr = real(format, u"abr"))
        return *abr;
    return real(format, u"tbr").value_or(0);
}

qint64 fileSize(const QJsonObject &format) {
    if (const auto size = integer(format, u"filesize"))
        return *size;
    return integer(format, u"filesize_approx").value_or(0);
}

} // namespace FormatFields

// The height is left unset and the size at 0, because neither is known before download.
QualityOption bestVideoAudioOption() {
    return QualityOption{QCoreApplication::translate("QualityOptions", "Best video + audio"),
                         bestVideoAudioSelector, QStringLiteral("mp4"), std::nullopt, 0};
}

// The "/best" alternative lets the engine fall back to a combined format when there is no
// sound-only stream.
QualityOption audioOnlyOption() {
    return QualityOption{QCoreApplication::translate("QualityOptions", "Audio only"),
                         QStringLiteral("bestaudio/best"),
                         QStringLiteral("m4a"),
                         std::nullopt,
                         0,
                         true};
}

// A missing vcodec falls back to "none", so a format that does not name a video codec is not
// counted as video.
bool isVideoFormat(const QJsonObject &format) {
    return FormatFields::text(format, u"vcodec", kNone) != kNone && !isMhtml(format);
}

// Unlike the size-audio test, this one requires a format_id, because the id becomes part of a
// selector.
bool isAudioOnlyFormat(const QJsonObject &format) {
    return !FormatFields::text(format, u"format_id").isEmpty() &&
           FormatFields::text(format, u"acodec", kNone) != kNone &&
           FormatFields::text(format, u"vcodec", kNone) == kNone && !isMhtml(format);
}

// The 100000 bonus makes any m4a or mp4 audio beat other containers unless their bitrate is more
// than 100000 higher. For example, m4a at 128 scores 100128 and wins over webm at 160; equal
// scores keep the earlier format.
std::optional<QJsonObject> bestMergeAudio(const QList<QJsonObject> &formats) {
    std::optional<QJsonObject> best;
    double bestScore = 0;
    for (const QJsonObject &format : formats) {
        if (!isAudioOnlyFormat(format))
            continue;
        const QString ext = lower(format, u"ext");
        const double score =
            FormatFields::bitrate(format) + ((ext == u"m4a" || ext == u"mp4") ? 100000.0 : 0.0);
        if (!best || score > bestScore) {
            best = format;
            bestScore = score;
        }
    }
    return best;
}

// The table is searched in order by prefix, so "avc1.640028" gives "H264". An unknown codec keeps
// the part before the first dot in upper case, so "mp4v.20.3" gives "MP4V". An unset codec, an
// empty one or "none" gives an empty label.
QString codecLabel(const std::optional<QString> &codec) {
    const QString c = codec.value_or(QString()).toLower();
    if (c.isEmpty() || c == kNone)
        return {};
    static const std::pair<const char16_t *, const char16_t *> prefixes[] = {
        {u"av01", u"AV1"},  {u"vp9", u"VP9"},   {u"vp8", u"VP8"},   {u"avc1", u"H264"},
        {u"h264", u"H264"}, {u"hvc1", u"H265"}, {u"hev1", u"H265"}, {u"h265", u"H265"},
        {u"mp4a", u"AAC"},  {u"aac", u"AAC"},   {u"opus", u"OPUS"},
    };
    for (const auto &[prefix, label] : prefixes) {
        if (c.startsWith(QStringView(prefix)))
            return QString::fromUtf16(label);
    }
    const qsizetype dot = c.indexOf(u'.');
    return (dot < 0 ? c : c.left(dot)).toUpper();
}

QString videoLabel(const QJsonObject &format) {
    QStringList parts;
    const auto width = FormatFields::integer(format, u"width");
    const auto height = FormatFields::integer(format, u"height");
    if (width && height)
        parts << QString::number(*width) + u'x' + QString::number(*height);
    else
        parts << QString::number(height.value_or(0)) + u'p';
    const QString ext = FormatFields::text(format, u"ext").toUpper();
    if (!ext.isEmpty())
        parts << ext;
    const double fps = FormatFields::real(format, u"fps").value_or(0);
    if (fps > 0)
        parts << rounded(fps) + QStringLiteral("fps");
    const QString vcodec = codecLabel(JsonText::optionalText(format.value(u"vcodec")));
    if (!vcodec.isEmpty())
        parts << vcodec;
    if (FormatFields::text(format, u"acodec", kNone) == kNone)
        //: Ends a video format's label when the format carries sound too.
        parts << QCoreApplication::translate("QualityOptions", "+ audio");
    const double tbr = FormatFields::real(format, u"tbr").value_or(0);
    if (tbr > 0)
        parts << rounded(tbr) + u'k';
    return parts.join(u' ');
}

// For example, ext m4a, acodec "mp4a.40.2" and abr 129.5 give "Audio M4A AAC 130k".
QString audioLabel(const QJsonObject &format) {
    //: The start of an audio format's label, as in "Audio M4A mp4a 128k".
    QStringList parts{QCoreApplication::translate("QualityOptions", "Audio")};
    const QString ext = FormatFields::text(format, u"ext").toUpper();
    if (!ext.isEmpty())
        parts << ext;
    const QString acodec = codecLabel(JsonText::optionalText(format.value(u"acodec")));
    if (!acodec.isEmpty())
        parts << acodec;
    const double rate = FormatFields::bitrate(format);
    if (rate > 0)
        parts << rounded(rate) + u'k';
    return parts.join(u' ');
}

QList<QualityOption> buildQualityOptions(const QList<QJsonObject> &formats) {
    QList<QualityOption> result{bestVideoAudioOption()};
    QList<OptionSortKey> candidates;
    QSet<QString> seen;
    // The merge audio and the size audio do not depend on the video format: each is found once,
    // when a video option first needs it.
    LazyAudio mergeAudio(formats, &bestMergeAudio);
    LazyAudio sizeAudio(formats, &highestBitrateAudio);
    bool anyAudioOnly = false;

    for (const QJsonObject &format : formats) {
        if (!isVideoFormat(format))
            continue;
        const QString id = FormatFields::text(format, u"format_id");
        const qint64 height = FormatFields::integer(format, u"height").value_or(0);
        // A missing height reads as 0, so a video without a usable id or height is never offered.
        if (id.isEmpty() || height < 1)
            continue;
        auto raw = [&format](QStringView key) { return JsonText::text(format.value(key)); };
        // The key joins the raw text of the fields, so a format listed twice with identical fields
        // is offered once, and the first one seen is the one kept.
        const QString key =
            QStringList{id,          raw(u"width"), QString::number(height), raw(u"ext"),
                        raw(u"fps"), raw(u"tbr"),   raw(u"vcodec"),          raw(u"acodec")}
                .join(u'|');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The height is clamped into int range before narrowing; the size estimate may trigger the
        // size-audio search.
        QualityOption option{
            videoLabel(format), selectorWithAudio(format, mergeAudio),
            FormatFields::text(format, u"ext"),
            static_cast<int>(std::clamp<qint64>(height, 0, std::numeric_limits<int>::max())),
            estimateWithAudio(format, sizeAudio)};
        candidates.append(OptionSortKey{std::move(option), height,
                                        FormatFields::integer(format, u"width").value_or(0),
                                        FormatFields::real(format, u"fps").value_or(0),
                                        FormatFields::real(format, u"tbr").value_or(0),
                                        FormatFields::text(format, u"acodec", kNone) != kNone});
    }

    for (const QJsonObject &format : formats) {
        if (!isAudioOnlyFormat(format))
            continue;
        anyAudioOnly = true;
        const QString id = FormatFields::text(format, u"format_id");
        const double rate = FormatFields::bitrate(format);
        // The rate is rounded in the key, so two entries whose rates round to the same number,
        // with the same id, ext and codec, count as one.
        const QString key =
            QStringList{QStringLiteral("audio"), id, JsonText::text(format.value(u"ext")),
                        rounded(rate), JsonText::text(format.value(u"acodec"))}
                .join(u'|');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        QualityOption option{audioLabel(format),
                             id,
                             FormatFields::text(format, u"ext"),
                             std::nullopt,
                             FormatFields::fileSize(format),
                             true};
        candidates.append(OptionSortKey{std::move(option), -1, 0, 0, rate, true});
    }

    // Sorts in descending order of height, then width, then fps, then bitrate, with formats that
    // carry sound ahead on a full tie. Because the sort is stable, fully equal entries keep their
    // list order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const OptionSortKey &a, const OptionSortKey &b) {
                         if (a.height != b.height)
                             return a.height > b.height;
                         if (a.width != b.width)
                             return a.width > b.width;
                         if (a.fps != b.fps)
                             return a.fps > b.fps;
                         if (a.bitrate != b.bitrate)
                             return a.bitrate > b.bitrate;
                         return a.hasAudio && !b.hasAudio;
                     });
    for (const OptionSortKey &candidate : std::as_const(candidates))
        result.append(candidate.option);
    if (anyAudioOnly)
        result.append(audioOnlyOption());
    return result;
}

// For an audio-only choice the selector is ignored. For example,
// "bestvideo[height<=720]+bestaudio" gives itself, then
// "best[height<=720][acodec!=none]/best[height<=720]/best", then "best[height<=720]/best", then
// the best video and audio selector, then "best[acodec!=none]/best", then "best".
QStringList fallbackSelectors(const QString &selector, bool audioOnly) {
    QStringList list;
    if (audioOnly) {
        list = {QStringLiteral("bestaudio/best"), QStringLiteral("best")};
    } else {
        list.append(selector);
        // Only the first height limit in the selector is used.
        static const QRegularExpression heightLimit(QStringLiteral("height<=([0-9]+)"));
        const QRegularExpressionMatch match = heightLimit.match(selector);
        if (match.hasMatch()) {
            const QString n = match.captured(1);
            list.append(QStringLiteral("best[height<=") + n +
                        QStringLiteral("][acodec!=none]/best[height<=") + n +
                        QStringLiteral("]/best"));
            list.append(QStringLiteral("best[height<=") + n + QStringLiteral("]/best"));
        }
        list.append(bestVideoAudioSelector);
        list.append(QStringLiteral("best[acodec!=none]/best"));
        list.append(QStringLiteral("best"));
    }
    QStringList result;
    // Blank entries are dropped, and repeats keep only their first place, so the order of
    // preference holds.
    for (const QString &entry : std::as_const(list)) {
        if (!entry.trimmed().isEmpty() && !result.contains(entry))
            result.append(entry);
    }
    return result;
}

// Tracks nesting while scanning: inside brackets, "+", "/" and parentheses are filter text. A "/"
// inside parentheses does not end an alternative, but a "+" there still marks it as merging. For
// example, "137+140/22/best[height<=720]" gives "22/best[height<=720]".
QString singleFileSelector(const QString &selector) {
    QStringList kept;
    QString alternative;
    bool merges = false;
    int brackets = 0;
    int parentheses = 0;
    auto endAlternative = [&] {
        if (!merges && !alternative.trimmed().isEmpty())
            kept.append(alternative.trimmed());
        alternative.clear();
        merges = false;
    };
    for (const QChar c : selector) {
        if (c == u'[')
            ++brackets;
        else if (c == u']' && brackets > 0)
            --brackets;
        else if (brackets == 0 && c == u'(')
            ++parentheses;
        else if (brackets == 0 && c == u')' && parentheses > 0)
            --parentheses;
        else if (brackets == 0 && c == u'+')
            merges = true;
        else if (brackets == 0 && parentheses == 0 && c == u'/') {
            // The separating "/" is not copied; the kept alternatives are joined again at the end.
            endAlternative();
            continue;
        }
        alternative.append(c);
    }
    endAlternative();
    return kept.join(u'/');
}
