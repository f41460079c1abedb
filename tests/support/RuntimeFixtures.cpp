#include "RuntimeFixtures.h"

#include "base/Settings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

namespace {
const QByteArray kFolder = "/denoland/deno/releases/latest/download/";
} // namespace

// server is initialised first, so its base URL, with the port it was given, is ready for the
// release URL variable.
RuntimeServer::RuntimeServer()
    : server([this](const HttpRequest &request) { return handle(request); })
    , m_url("VIDLARK_JS_RUNTIME_RELEASE_URL", server.base() + kFolder)
    , m_on("VIDLARK_JS_RUNTIME", "on") {}

QByteArray RuntimeServer::zipOf(const QList<std::pair<QByteArray, QByteArray>> &entries) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("archive.zip")));
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot make a zip archive");
    for (const auto &[name, content] : entries) {
        zip_source_t *source =
            zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add a zip entry");
        }
        // The Unix mode sits in the upper 16 bits of the external attributes; these bits make each
        // entry an executable regular file once extracted.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | 0755) << 16);
    }
    // Nothing reaches disk before zip_close; on failure the archive handle is still open and is
    // dropped with zip_discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write a zip archive");
    }
    // The temporary folder lives until the function returns, so the file is read before it is
    // removed.
    return readFile(dir.filePath(QStringLiteral("archive.zip")));
}

QByteArray RuntimeServer::program(const QByteArray &version) {
    return "#!/bin/sh\n"
           "if [ \"$1\" = --version ]; then\n"
           "  echo 'deno " +
           version +
           " (stable, release, x86_64-unknown-linux-gnu)'\n"
           "  echo 'v8 14.0.365.5'\n"
           "  exit 0\n"
           "fi\n"
           "exit 2\n";
}

QByteArray RuntimeServer::archiveOf(const QByteArray &version) {
    return zipOf({{"deno", program(version)}});
}

QString RuntimeServer::releaseUrl() const {
    return QString::fromLatin1(server.base() + kFolder);
}

QString RuntimeServer::assetName() const {
    return Settings::jsRuntimeAssetName();
}

HttpReply RuntimeServer::handle(const HttpRequest &request) {
    const QByteArray asset = assetName().toUtf8();
    // Only the platform's asset name is served; every other path falls through to 404.
    if (request.path == kFolder + asset) {
        ++m_assetRequests;
        if (mode == Mode::AssetNotFound)
            return HttpReply::text(404, "Not Found");
        HttpReply reply = HttpReply::text(200, archive);
        reply.headers = {{"Content-Type", "application/zip"}};
        if (mode == Mode::Truncated)
            reply.truncateAt = archive.size() / 2;
        return reply;
    }
    if (request.path == kFolder + asset + ".sha256sum") {
        ++m_checksumRequests;
        if (mode == Mode::NoChecksumFile)
            return HttpReply::text(404, "Not Found");
        // WrongChecksum hashes the archive with one extra byte, giving a well-formed digest that
        // matches nothing served.
        const QByteArray digest =
            QCryptographicHash::hash(mode == Mode::WrongChecksum ? archive + "x" : archive,
                                     QCryptographicHash::Sha256)
                .toHex();
        const QByteArray name = mode == Mode::OtherAsset ? "deno-other.zip" : asset;
        QByteArray text = checksumFormat;
        // With the default format "%1  %2\n" the text is the lower-case digest, two spaces and the
        // asset name, the layout sha256sum prints.
        text.replace("%1", digest).replace("%U", digest.toUpper()).replace("%2", name);
        HttpReply reply = HttpReply::text(200, text);
        reply.held = holdChecksum;
        return reply;
    }
    return HttpReply::text(404, "Not Found");
}
