/*
 * Turns a job's download options into engine arguments, and into and back out of the queue file's
 * JSON, with the same checks both ways. Audio formats and bitrates must be in the fixed lists, and
 * subtitle languages must pass isLanguageCode; each language is kept once, in first order.
 * engineArguments() leaves out whatever fails a check, and fromJson() keeps the field's default
 * instead. A hand-edited or older queue file therefore cannot put an unknown value on the command
 * line.
 */
#include "download_manager/DownloadOptions.h"

#include "engine/MediaInfo.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// The keys of the queue file's job object that hold the options.
namespace Key {
// If any of these strings is renamed, jobs already in a queue file read back with that option at
// its default.
const QString selector = QStringLiteral("selector");
const QString audioOnly = QStringLiteral("audioOnly");
const QString audioFormat = QStringLiteral("audioFormat");
const QString audioQuality = QStringLiteral("audioQuality");
const QString subtitleLanguages = QStringLiteral("subtitleLanguages");
const QString embedSubtitles = QStringLiteral("embedSubtitles");
const QString embedMetadata = QStringLiteral("embedMetadata");
const QString embedThumbnail = QStringLiteral("embedThumbnail");
const QString embedChapters = QStringLiteral("embedChapters");
const QString playlistItem = QStringLiteral("playlistItem");
} // namespace Key

bool isAudioFormat(const QString &format) {
    return DownloadOptions::audioFormats().contains(format);
}

bool isAudioQuality(int kbps) {
    return DownloadOptions::audioQualities().contains(kbps);
}

// Keeps the order of first appearance and drops repeats, so {"en", "de", "en"} gives {"en", "de"}.
// Codes that fail isLanguageCode are dropped.
QStringList validLanguages(const QStringList &languages) {
    QStringList valid;
    for (const QString &language : languages) {
        if (DownloadOptions::isLanguageCode(language) && !valid.contains(language))
            valid << language;
    }
    return valid;
}

} // namespace

QStringList DownloadOptions::audioFormats() {
    return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("opus"),
            QStringLiteral("flac")};
}

bool DownloadOptions::isLossless(const QString &audioFormat) {
    return audioFormat == u"flac";
}

QList<int> DownloadOptions::audioQualities() {
    return {96, 128, 160, 192, 256, 320};
}

bool DownloadOptions::isLanguageCode(const QString &code) {
    return isSubtitleLanguage(code);
}

QStringList DownloadOptions::engineArguments() const {
    QStringList arguments;
    // A single number picks that one entry, so 3 gives "--playlist-items 3". 0 or a negative
    // number adds nothing.
    if (playlistItem > 0)
        arguments << QStringLiteral("--playlist-items") << QString::number(playlistItem);
    // An audioOnly job whose format is empty or not in the list gets no conversion arguments at
    // all, and the site's own sound is kept.
    if (audioOnly && isAudioFormat(audioFormat)) {
        arguments << QStringLiteral("--extract-audio") << QStringLiteral("--audio-format")
                  << audioFormat;
        // flac takes no bitrate. For a lossy format, 192 becomes "--audio-quality 192K", while 0
        // or a value not offered is left to the engine.
        if (!isLossless(audioFormat) && isAudioQuality(audioQuality))
            arguments << QStringLiteral("--audio-quality") << QString::number(audioQuality) + u'K';
    }
    const QStringList languages = validLanguages(subtitleLanguages);
    if (!languages.isEmpty()) {
        // A language the site has no subtitles of may still have automatic captions.
        arguments << QStringLiteral("--write-subs") << QStringLiteral("--write-auto-subs")
                  << QStringLiteral("--sub-langs") << languages.join(u',');
        // Embedded subtitle files are removed once they are in the file; a container that
        // takes none keeps them beside it.
        if (embedSubtitles)
            arguments << QStringLiteral("--embed-subs") << QStringLiteral("--compat-options")
                      << QStringLiteral("no-keep-subs");
    }
    if (embedMetadata)
        arguments << QStringLiteral("--embed-metadata");
    if (embedThumbnail)
        arguments << QStringLiteral("--embed-thumbnail");
    if (embedChapters)
        arguments << QStringLiteral("--embed-chapters");
    return arguments;
}

// Writes the fields as they stand, without checking them; fromJson() does the checking on the way
// back.
QJsonObject DownloadOptions::toJson() const {
    return QJsonObject{
        {Key::selector, selector},
        {Key::audioOnly, audioOnly},
        {Key::audioFormat, audioFormat},
        {Key::audioQuality, audioQuality},
        {Key::subtitleLanguages, QJsonArray::fromStringList(subtitleLanguages)},
        {Key::embedSubtitles, embedSubtitles},
        {Key::embedMetadata, embedMetadata},
        {Key::embedThumbnail, embedThumbnail},
        {Key::embedChapters, embedChapters},
        {Key::playlistItem, playlistItem},
    };
}

DownloadOptions DownloadOptions::fromJson(const QJsonObject &object) {
    DownloadOptions options;
    options.selector = object.value(Key::selector).toString();
    options.audioOnly = object.value(Key::audioOnly).toBool();
    const QString format = object.value(Key::audioFormat).toString();
    if (isAudioFormat(format))
        options.audioFormat = format;
    // A missing key reads as 0, which is not in audioQualities(), so the field keeps its default
    // of 0.
    const int quality = object.value(Key::audioQuality).toInt();
    if (isAudioQuality(quality))
        options.audioQuality = quality;
    QStringList languages;
    for (const QJsonValue &language : object.value(Key::subtitleLanguages).toArray())
        languages << language.toString();
    options.subtitleLanguages = validLanguages(languages);
    options.embedSubtitles = object.value(Key::embedSubtitles).toBool();
    options.embedMetadata = object.value(Key::embedMetadata).toBool();
    options.embedThumbnail = object.value(Key::embedThumbnail).toBool();
    options.embedChapters = object.value(Key::embedChapters).toBool();
    // A negative number is clamped to 0, which means a link to one item.
    options.playlistItem = std::max(0, object.value(Key::playlistItem).toInt());
    return options;
}
