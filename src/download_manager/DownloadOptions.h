#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the user chose to download for a link. Every job keeps the options it was started
// with, so that a retry runs with the same choices. The default value gives the plain download
// of one video with the chosen selector: no conversion, no subtitles, nothing embedded.
struct DownloadOptions {
    // The engine's format selector; its fallbacks follow from it (fallbackSelectors).
    QString selector;
    bool audioOnly = false;
    // With audioOnly: the format the engine converts the sound to with ffmpeg; empty keeps
    // the site's own (audioFormats() lists the others).
    QString audioFormat;
    // The lossy formats' bitrate in kbit/s (audioQualities()); 0 leaves it to the engine.
    int audioQuality = 0;
    // Subtitle languages to fetch, as the analysis listed them (validated: isLanguageCode).
    QStringList subtitleLanguages;
    // Subtitles go into the file where its container takes them; otherwise beside it.
    bool embedSubtitles = false;
    bool embedMetadata = false;
    bool embedThumbnail = false;
    bool embedChapters = false;
    // The entry of a list page to download (1 for the first); 0 for a link to one item.
    int playlistItem = 0;

    bool operator==(const DownloadOptions &) const = default;

    // Whether anything is to be embedded into the finished file.
    bool embedsAnything() const {
        return embedMetadata || embedThumbnail || embedChapters ||
               (embedSubtitles && !subtitleLanguages.isEmpty());
    }

    // The formats "audioFormat" may name, besides empty.
    static QStringList audioFormats();
    // Whether the format is lossless (no quality to choose).
    static bool isLossless(const QString &audioFormat);
    // The bitrates offered for the lossy formats, in kbit/s.
    static QList<int> audioQualities();
    // A subtitle language code as engines name them ("en", "pt-BR", "zh-Hans", "en-orig"):
    // letters, digits and single hyphens, at most 35 characters.
    static bool isLanguageCode(const QString &code);

    // The engine's arguments for these options, without the selector and the link; empty for
    // the default options. Whatever does not pass the checks above is left out.
    QStringList engineArguments() const;

    // The options as the queue file keeps them, and back. Missing keys (a file of an older
    // version) read as the defaults; values that fail the checks are dropped.
    QJsonObject toJson() const;
    static DownloadOptions fromJson(const QJsonObject &object);
};
