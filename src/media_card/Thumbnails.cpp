/*
 * Fetches a still image over the network and saves it in the user's documents folder. save
 * downloads with a size cap and checks the answer. It then builds the file name from the title
 * through safeFileStem and the extension through thumbnailExtension, and writes the file. Each
 * failure is thrown as a Failure of its kind. Of the free functions, only thumbnailsDirectory asks
 * the platform for anything.
 */
#include "media_card/Thumbnails.h"

#include "base/Failure.h"
#include "base/FormatSize.h"
#include "base/WholeFile.h"
#include "engine/CappedBody.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

constexpr qsizetype kLongestStem = 80;
// A still image larger than this is not taken.
constexpr qint64 kLargestImage = 20LL * 1024 * 1024;

// Turns the error text of writeWholeFile into a Failure that carries the path; an empty text means
// the write succeeded.
QString writeWhole(const QString &path, const QByteArray &content) {
    const QString error = writeWholeFile(path, content);
    if (!error.isEmpty())
        throw Failure(error + QStringLiteral(", path = '") + path + u'\'', FailureKind::FileSystem);
    return path;
}

} // namespace

QString thumbnailExtension(const QString &address, const std::optional<QString> &contentType) {
    const QString type = contentType.value_or(QString()).toLower();
    if (type.contains(u"png"))
        return QStringLiteral("png");
    if (type.contains(u"webp"))
        return QStringLiteral("webp");
    if (type.contains(u"gif"))
        return QStringLiteral("gif");
    const QUrl url(address);
    const QString path = url.isValid() ? url.path().toLower() : QString();
    if (path.endsWith(u".png"))
        return QStringLiteral("png");
    if (path.endsWith(u".webp"))
        return QStringLiteral("webp");
    if (path.endsWith(u".gif"))
        return QStringLiteral("gif");
    return QStringLiteral("jpg");
}

QString safeFileStem(const QString &text) {
    // Each run of forbidden characters, ASCII controls included, collapses to one "_", so "a<>b"
    // becomes "a_b". A title of only spaces trims to empty and falls back to "thumbnail".
    static const QRegularExpression forbidden(QStringLiteral(R"([<>:"/\\|?*\x{0}-\x{1F}]+)"));
    QString stem = QString(text).replace(forbidden, QStringLiteral("_")).trimmed();
    if (stem.isEmpty())
        return QStringLiteral("thumbnail");
    // The limit counts UTF-16 code units. Trimming after the cut can make the stem shorter still.
    if (stem.size() > kLongestStem) {
        stem.truncate(kLongestStem);
        // Never keep half of a character that needs two code units.
        if (stem.back().isHighSurrogate())
            stem.chop(1);
        stem = stem.trimmed();
    }
    return stem;
}

QString thumbnailsDirectory() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        throw Failure(
            QCoreApplication::translate("ThumbnailSaver", "Unable to get the documents directory"),
            FailureKind::MissingPlatformDirectory);
    return documents + QStringLiteral("/thumbnails");
}

ThumbnailSaver::ThumbnailSaver(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network) {}

QCoro::Task<QString> ThumbnailSaver::save(QString address, QString title) {
    // self tells whether the saver was destroyed during the wait. The reply is deleted later on
    // every path out, thrown ones included.
    QPointer<ThumbnailSaver> self(this);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_network->get(QNetworkRequest(QUrl(address))), [](QNetworkReply *r) { r->deleteLater(); });
    CappedBody capped(reply.get(), kLargestImage);
    co_await qCoro(reply.get()).waitForFinished();
    if (!self)
        co_return QString();
    if (capped.tooLarge())
        throw Failure(tr("Thumbnail download failed (the image is larger than %1)")
                          .arg(formatSize(kLargestImage)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status means no answer came at all, so the transport error is reported with the
    // address.
    if (!status.isValid())
        throw Failure(reply->errorString() + QStringLiteral(", uri=") + address,
                      FailureKind::Client);
    const QByteArray body = capped.take();
    // A body cut short after a good status is no image either.
    if (status.toInt() != 200 || body.isEmpty() || reply->error() != QNetworkReply::NoError)
        //: %1 is the HTTP status code.
        throw Failure(tr("Thumbnail download failed (%1)").arg(status.toInt()));

    const QString directory = thumbnailsDirectory();
    if (!QDir().mkpath(directory))
        throw Failure(QStringLiteral("Creation failed, path = '") + directory + u'\'',
                      FailureKind::FileSystem);
    const std::optional<QString> contentType =
        reply->hasRawHeader("content-type")
            ? std::optional<QString>(QString::fromLatin1(reply->rawHeader("content-type")))
            : std::nullopt;
    const QString extension = thumbnailExtension(address, contentType);
    // An empty title yields "thumbnail-thumbnail.<extension>".
    const QString stem = safeFileStem(title.isEmpty() ? QStringLiteral("thumbnail") : title);
    // Another media of the same title (or the same first 80 characters) keeps its image.
    co_return writeWhole(freeFilePath(directory, stem + QStringLiteral("-thumbnail.") + extension),
                         body);
}
