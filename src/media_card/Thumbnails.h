#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkAccessManager;

// "png", "webp", "gif" or "jpg" for an image: by its content type first, then by the suffix of
// its address's path (never the query), and "jpg" when neither tells.
QString thumbnailExtension(const QString &address, const std::optional<QString> &contentType);

// A non-empty file name stem made of a title: runs of characters that file systems refuse
// become one "_", ends are trimmed, and the stem is at most 80 characters long.
QString safeFileStem(const QString &text);

// The folder "thumbnails" in the user's documents folder; throws a Failure when the platform
// names no documents folder.
QString thumbnailsDirectory();

// Fetches a media's still image (of at most 20 MB) and writes it, whole, into the thumbnails
// folder as "<title>-thumbnail.<extension>", or under the first free name after it
// ("<title>-thumbnail (2).<extension>", ...) when that is taken.
class ThumbnailSaver : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailSaver(QNetworkAccessManager *network, QObject *parent = nullptr);

    // Returns the full path of the file written. Throws a Failure when the answer is not a
    // non-empty 200, or the folder or the file cannot be written. Once the saver is gone it
    // stops without writing and returns an empty path.
    QCoro::Task<QString> save(QString address, QString title);

private:
    QNetworkAccessManager *m_network;
};
