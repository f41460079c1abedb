#include "Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {
const QString kReleasePath = QStringLiteral("/yt-dlp/yt-dlp/releases/latest/download/");
}

ReleaseServer::ReleaseServer()
    : asset(launcherScript())
    , server([this](const HttpRequest &request) { return handle(request); }) {}

QByteArray ReleaseServer::launcherScript() {
    return "#!/bin/sh\nexec " + systemEngine().toUtf8() + " \"$@\"\n";
}

QString ReleaseServer::assetUrl() const {
    return server.url(kReleasePath + QStringLiteral("yt-dlp_linux"));
}

HttpReply ReleaseServer::handle(const HttpRequest &request) {
    const QString path = QString::fromUtf8(request.path);
    if (path.startsWith(kReleasePath))
        return HttpReply::redirect("/assets/" + request.path.mid(kReleasePath.size()));
    if (path == u"/assets/yt-dlp_linux") {
        ++m_assetRequests;
        switch (mode) {
        case Mode::NotFound:
            return HttpReply::text(404, "Not Found");
        case Mode::Unavailable:
            return HttpReply::text(503, "Service Unavailable");
        case Mode::Truncated: {
            HttpReply reply = HttpReply::text(200, asset);
            reply.truncateAt = asset.size() / 2;
            return reply;
        }
        default: {
            HttpReply reply = HttpReply::text(200, asset);
            reply.delayMs = assetDelayMs;
            reply.held = holdAsset;
            return reply;
        }
        }
    }
    if (path == u"/assets/SHA2-256SUMS") {
        if (mode == Mode::NoChecksumList)
            return HttpReply::text(404, "Not Found");
        QByteArray digest = QCryptographicHash::hash(asset, QCryptographicHash::Sha256).toHex();
        if (mode == Mode::WrongChecksum)
            digest = QCryptographicHash::hash("something else", QCryptographicHash::Sha256).toHex();
        QByteArray list = "0123abcd  yt-dlp.exe\n";
        if (mode != Mode::NoChecksumLine)
            list += digest + "  yt-dlp_linux\n";
        list += "4567ef01  yt-dlp_macos\n";
        return HttpReply::text(200, list);
    }
    return HttpReply::text(404, "Not Found");
}

MediaServer &MediaServer::instance() {
    static MediaServer media;
    return media;
}

// Runs ffmpeg on a test picture and a tone of the given length, encoded as H.264 and AAC.
static void makeMedia(const QString &picture, const QString &tone, const QString &seconds,
                      const QStringList &rest) {
    const QStringList common{QStringLiteral("-hide_banner"),
                             QStringLiteral("-loglevel"),
                             QStringLiteral("error"),
                             QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             picture,
                             QStringLiteral("-f"),
                             QStringLiteral("lavfi"),
                             QStringLiteral("-i"),
                             tone,
                             QStringLiteral("-t"),
                             seconds};
    const QStringList codecs{QStringLiteral("-c:v"),     QStringLiteral("libx264"),
                             QStringLiteral("-preset"),  QStringLiteral("ultrafast"),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                             QStringLiteral("-c:a"),     QStringLiteral("aac")};
    runCommand(QStringLiteral("ffmpeg"), common + codecs + rest);
}

MediaServer::MediaServer() {
    const QString dir = m_dir.path();
    makeMedia(QStringLiteral("testsrc=size=320x240:rate=25"),
              QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("2"),
              {QStringLiteral("-shortest"), dir + QStringLiteral("/plain.mp4")});
    QDir().mkpath(dir + QStringLiteral("/hls"));
    makeMedia(QStringLiteral("testsrc=size=640x360:rate=25"),
              QStringLiteral("sine=frequency=660:sample_rate=44100"), QStringLiteral("4"),
              {QStringLiteral("-map"),
               QStringLiteral("0:v"),
               QStringLiteral("-map"),
               QStringLiteral("0:v"),
               QStringLiteral("-map"),
               QStringLiteral("1:a"),
               QStringLiteral("-s:v:0"),
               QStringLiteral("640x360"),
               QStringLiteral("-b:v:0"),
               QStringLiteral("600k"),
               QStringLiteral("-s:v:1"),
               QStringLiteral("320x180"),
               QStringLiteral("-b:v:1"),
               QStringLiteral("250k"),
               QStringLiteral("-b:a"),
               QStringLiteral("96k"),
               QStringLiteral("-f"),
               QStringLiteral("hls"),
               QStringLiteral("-hls_time"),
               QStringLiteral("2"),
               QStringLiteral("-hls_playlist_type"),
               QStringLiteral("vod"),
               QStringLiteral("-master_pl_name"),
               QStringLiteral("master.m3u8"),
               QStringLiteral("-var_stream_map"),
               QStringLiteral("v:0,agroup:aud v:1,agroup:aud a:0,agroup:aud,default:yes"),
               QStringLiteral("-hls_segment_filename"),
               dir + QStringLiteral("/hls/stream_%v_%03d.ts"),
               dir + QStringLiteral("/hls/stream_%v.m3u8")});

    // Sites usually list their audio stream as a variant of its own too; the engine then knows
    // its codec and offers it as an audio-only format.
    const QString master = dir + QStringLiteral("/hls/master.m3u8");
    writeFile(master,
              readFile(master) +
                  "#EXT-X-STREAM-INF:BANDWIDTH=105600,CODECS=\"mp4a.40.2\"\nstream_2.m3u8\n");

    const QString root = dir;
    m_server = std::make_unique<LoopbackServer>([root](const HttpRequest &request) {
        QString path = QString::fromUtf8(request.path);
        path = path.section(u'?', 0, 0);
        if (path.contains(QStringLiteral("..")))
            return HttpReply::text(404, "Not Found");
        const QByteArray content = readFile(root + path);
        if (content.isEmpty())
            return HttpReply::text(404, "Not Found");
        QByteArray mime = "application/octet-stream";
        if (path.endsWith(u".mp4"))
            mime = "video/mp4";
        else if (path.endsWith(u".m3u8"))
            mime = "application/vnd.apple.mpegurl";
        else if (path.endsWith(u".ts"))
            mime = "video/mp2t";
        return LoopbackServer::fileReply(request, content, mime);
    });
}

QString MediaServer::plainMp4Url() const {
    return m_server->url(QStringLiteral("/plain.mp4"));
}

QString MediaServer::hlsMasterUrl() const {
    return m_server->url(QStringLiteral("/hls/master.m3u8"));
}

void placeEngine(const QString &supportDir, const QByteArray &script) {
    writeScript(supportDir + QStringLiteral("/bin/yt-dlp"), script);
}
