/*
 * Turns the engine's JSON dump into a MediaInfo. parseMediaInfoDocument checks that the bytes are
 * a JSON object and hands it to parseMediaInfo. That function takes "formats" (which must be an
 * array of objects), builds the quality options from all formats, picks a preview address from the
 * video ones only, and gathers subtitle languages and, for list answers, the entries. Missing text
 * fields fall back to defaults, while a badly typed "formats" throws a Type failure.
 */
#include "engine/MediaInfo.h"

#include "base/Failure.h"
#include "base/JsonText.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

QString topLevelText(const QJsonObject &json, QStringView key, const QString &fallback) {
    // When optionalText yields no text, the caller's fallback is used.
    return JsonText::optionalText(json.value(key)).value_or(fallback);
}

QList<QJsonObject> formatsOf(const QJsonObject &json) {
    const QJsonValue value = json.value(u"formats");
    // A missing or null "formats" means no formats and is not an error.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw Failure(QStringLiteral("\"formats\" is not a list: ") + JsonText::text(value),
                      FailureKind::Type);
    QList<QJsonObject> formats;
    const QJsonArray array = value.toArray();
    formats.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw Failure(QStringLiteral("a format is not an object: ") + JsonText::text(element),
                          FailureKind::Type);
        formats.append(element.toObject());
    }
    return formats;
}

QString pickClosestTo360(const QList<QJsonObject> &formats, bool allowPlaylists, bool needVideo) {
    struct Candidate {
        qint64 distance;
        QString url;
    };
    QList<Candidate> candidates;
    for (const QJsonObject &format : formats) {
        const QString url = FormatFields::text(format, u"url");
        const qint64 height = FormatFields::integer(format, u"height").value_or(0);
        // The "none" default means a format that names no audio codec counts as silent and is
        // skipped.
        const QString acodec = FormatFields::text(format, u"acodec", QStringLiteral("none"));
        const QString vcodec = FormatFields::text(format, u"vcodec", QStringLiteral("none"));
        const QString protocol = FormatFields::text(format, u"protocol").toLower();
        // Only formats with an address, an audio track and a height from 1 to 480 qualify;
        // distance is measured from 360, so 144 scores 216 and 480 scores 120.
        if (url.isEmpty() || height <= 0 || height > 480 || acodec == u"none")
            continue;
        if (needVideo && vcodec == u"none")
            continue;
        if (!allowPlaylists && protocol.contains(u"m3u8"))
            continue;
        candidates.append(Candidate{std::abs(height - 360), url});
    }
    // stable_sort keeps the engine's order on ties, so with heights 240 and 480 (both 120 away),
    // the one listed first wins.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    return candidates.isEmpty() ? QString() : candidates.first().url;
}

// The languages of a "subtitles" or "automatic_captions" object; anything malformed is skipped.
void appendSubtitles(QList<SubtitleTrack> &tracks, const QJsonValue &value, bool automatic) {
    // A missing or non-object value becomes an empty object, which adds no tracks.
    const QJsonObject byLanguage = value.toObject();
    for (auto it = byLanguage.begin(); it != byLanguage.end(); ++it) {
        const QString language = it.key();
        // The chat replay of a live stream is no subtitle.
        if (language == u"live_chat" || !isSubtitleLanguage(language))
            continue;
        // Published subtitles are appended first, so a language found in both "subtitles" and
        // "automatic_captions" is kept once with automatic false.
        const bool known = std::any_of(tracks.begin(), tracks.end(), [&](const SubtitleTrack &t) {
            return t.language == language;
        });
        if (known)
            continue;
        const QJsonArray files = it.value().toArray();
        if (files.isEmpty())
            continue;
        // The name is taken from the language's first file only.
        const QString name =
            JsonText::optionalText(files.first().toObject().value(u"name")).value_or(QString());
        tracks.append(SubtitleTrack{language, name, automatic});
    }
}

// The entries of a list answer, in their order, numbered from 1 (or by "playlist_index").
QList<PlaylistEntry> entriesOf(const QJsonArray &array) {
    QList<PlaylistEntry> entries;
    entries.reserve(array.size());
    int position = 0;
    for (const QJsonValue &value : array) {
        // position counts every element, even one that is not an object (which reads as an empty
        // entry), so later entries keep their places.
        ++position;
        const QJsonObject entry = value.toObject();
        PlaylistEntry item;
        const qint64 index = FormatFields::integer(entry, u"playlist_index").value_or(position);
        // A "playlist_index" that is missing or outside 1 to 999,999,999 falls back to the
        // position; for example, an index of 0 at the third element gives 3.
        item.index = index > 0 && index < 1'000'000'000 ? static_cast<int>(index) : position;
        item.title = JsonText::optionalText(entry.value(u"title"))
                         .value_or(
                             //: A list entry without a title; %1 is its number in the list.
                             QCoreApplication::translate("MediaInfo", "Entry %1").arg(item.index));
        // Negative durations are clamped to 0, which also means unknown.
        item.durationSeconds = std::max(0.0, FormatFields::real(entry, u"duration").value_or(0));
        item.thumbnail = JsonText::optionalText(entry.value(u"thumbnail")).value_or(QString());
        const QJsonArray thumbnails = entry.value(u"thumbnails").toArray();
        if (item.thumbnail.isEmpty() && !thumbnails.isEmpty())
            item.thumbnail = thumbnails.last().toObject().value(u"url").toString();
        entries.append(item);
    }
    return entries;
}

} // namespace

bool isSubtitleLanguage(const QString &code) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9]{1,12}(-[A-Za-z0-9]{1,12}){0,3}$)"));
    // The pattern alone allows up to four parts of twelve characters plus three hyphens, 51 in
    // all, so the size check is what holds codes to 35.
    return code.size() <= 35 && pattern.match(code).hasMatch();
}

QString pickPreviewUrl(const QList<QJsonObject> &videoFormats) {
    // The first pass needs a video codec and excludes m3u8 streams. Only when it finds nothing
    // does the second pass accept those streams and drop the video-codec demand.
    const QString direct = pickClosestTo360(videoFormats, false, true);
    if (!direct.isEmpty())
        return direct;
    return pickClosestTo360(videoFormats, true, false);
}

MediaInfo parseMediaInfo(const QJsonObject &json) {
    const QList<QJsonObject> formats = formatsOf(json);
    QList<QJsonObject> videoFormats;
    for (const QJsonObject &format : formats) {
        if (isVideoFormat(format))
            videoFormats.append(format);
    }
    MediaInfo info;
    info.options = buildQualityOptions(formats);
    const auto page = JsonText::optionalText(json.value(u"webpage_url"));
    // "webpage_url" wins; "original_url" is read only when "webpage_url" gives no text.
    info.url = page ? *page : topLevelText(json, u"original_url", {});
    info.title = topLevelText(json, u"title", QCoreApplication::translate("MediaInfo", "Untitled"));
    info.thumbnail = topLevelText(json, u"thumbnail", {});
    info.uploader = topLevelText(json, u"uploader", {});
    info.previewUrl = pickPreviewUrl(videoFormats);
    // The order of these two calls decides which track a shared language keeps.
    appendSubtitles(info.subtitles, json.value(u"subtitles"), false);
    appendSubtitles(info.subtitles, json.value(u"automatic_captions"), true);
    const QString type = json.value(u"_type").toString();
    // Without an "entries" array, the answer is not treated as a list even when "_type" says
    // playlist.
    if ((type == u"playlist" || type == u"multi_video") && json.value(u"entries").isArray()) {
        info.isPlaylist = true;
        info.entries = entriesOf(json.value(u"entries").toArray());
    }
    return info;
}

MediaInfo parseMediaInfoDocument(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Bytes that are not JSON at all fail with kind Format and Qt's parser message.
    if (error.error != QJsonParseError::NoError)
        throw Failure(
            QCoreApplication::translate("MediaInfo", "The engine's answer is not valid JSON: %1")
                .arg(error.errorString()),
            FailureKind::Format);
    // Valid JSON that is not an object, such as an array, fails with kind Type.
    if (!document.isObject())
        throw Failure(
            QCoreApplication::translate("MediaInfo", "The engine's answer is not a JSON object"),
            FailureKind::Type);
    return parseMediaInfo(document.object());
}
