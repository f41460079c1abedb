#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Replaces the file at path by content as one whole: the bytes go to a temporary file beside
// it, which is flushed and synced and only then renamed over the old file. Returns an empty
// text on success, else the reason (the system's words where it gave any); on failure the old
// file is left as it was and no temporary file remains. With permissions, the new file gets
// exactly those.
QString writeWholeFile(const QString &path, const QByteArray &content,
                       std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The first path in the folder that names nothing yet (not even a dangling link): "Title.mp4",
// then "Title (2).mp4", "Title (3).mp4", ...
QString freeFilePath(const QString &folder, const QString &fileName);
