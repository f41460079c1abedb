#pragma once

#include "engine/QualityOptions.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The result of analysing one link.
struct MediaInfo {
    QString url;
    QString title;
    QString thumbnail;
    QString previewUrl;
    QString uploader;
    QList<QualityOption> options;
    bool operator==(const MediaInfo &) const = default;
};

// Throws a Failure ("TypeError") when "formats" is not an array of objects or a numeric field
// holds another type.
MediaInfo parseMediaInfo(const QJsonObject &json);
QString pickPreviewUrl(const QList<QJsonObject> &videoFormats);
// Parses the engine's JSON dump; throws when it is not a JSON object.
MediaInfo parseMediaInfoDocument(const QByteArray &json);
