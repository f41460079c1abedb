#pragma once

#include "engine/QualityOptions.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One subtitle language the engine can fetch for the media.
struct SubtitleTrack {
    QString language; // the engine's code ("en", "pt-BR")
    QString name;     // the site's name for it, or empty
    // Captions the site made by speech recognition rather than a published track.
    bool automatic = false;
    bool operator==(const SubtitleTrack &) const = default;
};

// One entry of a list page (a playlist, a channel, a feed, a page of several videos).
struct PlaylistEntry {
    int index = 0; // its place in the list, from 1; the engine's "--playlist-items" takes it
    QString title;
    double durationSeconds = 0; // 0 when unknown
    QString thumbnail;
    bool operator==(const PlaylistEntry &) const = default;
};

// Whether a subtitle language code is one the engine may be given: letters, digits and single
// hyphens between them ("en", "pt-BR", "zh-Hans", "en-orig"), at most 35 characters.
bool isSubtitleLanguage(const QString &code);

// The result of analysing one link.
struct MediaInfo {
    QString url;
    QString title;
    QString thumbnail;
    QString previewUrl;
    QString uploader;
    QList<QualityOption> options;
    // The published subtitles first, then the automatic captions, each by language code;
    // codes that fail isSubtitleLanguage are left out.
    QList<SubtitleTrack> subtitles;
    // The answer was a list ("_type" "playlist" or "multi_video" with "entries"); title and
    // url are the list's own.
    bool isPlaylist = false;
    QList<PlaylistEntry> entries;
    bool operator==(const MediaInfo &) const = default;
};

// Throws a Failure ("TypeError") when "formats" is not an array of objects or a numeric field
// holds another type.
MediaInfo parseMediaInfo(const QJsonObject &json);
QString pickPreviewUrl(const QList<QJsonObject> &videoFormats);
// Parses the engine's JSON dump; throws when it is not a JSON object.
MediaInfo parseMediaInfoDocument(const QByteArray &json);
