/*
 * Test servers and signing keys for the engine-update and download tests. TestSigningKey makes an
 * rnp key pair on first use, exports its public key, and makes detached signatures. ReleaseServer
 * answers release-style paths: the "latest" path redirects into a numbered release folder, whose
 * asset, checksum list and signature are each served or spoiled according to mode. MediaServer
 * builds clips, an HLS set, a poster and subtitles into its own directory once, then serves those
 * files and generated HTML pages and RSS feeds over a LoopbackServer.
 */
#include "Fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <QProcess>
#include <QRegularExpression>

namespace {
const QByteArray kLatestPath = "/yt-dlp/yt-dlp/releases/latest/download/";
const QByteArray kTagsPath = "/yt-dlp/yt-dlp/releases/download/";
const QByteArray kAsset = "yt-dlp_linux";
} // namespace

TestSigningKey::TestSigningKey(const QString &name)
    : m_name(name) {
    // The key ring lives under the key's own directory, so the two keys never share a ring.
    const QString home = m_dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    // Expert mode, choice 22: an EdDSA primary key that signs (quick to make).
    QProcess generate;
    generate.start(QStringLiteral("rnpkeys"),
                   {QStringLiteral("--homedir"), home, QStringLiteral("--generate-key"),
                    QStringLiteral("--expert"), QStringLiteral("--userid"), name,
                    QStringLiteral("--password"), QString()});
    // Answers the expert-mode prompt on stdin; closing the channel afterwards means rnpkeys gets
    // end of input rather than waiting for more.
    generate.write("22\n");
    generate.closeWriteChannel();
    // Any failure or a run longer than two minutes stops the whole test process, since no signing
    // test can go on without a key.
    if (!generate.waitForFinished(120000) || generate.exitCode() != 0)
        qFatal("rnpkeys cannot make a key: %s", generate.readAllStandardError().constData());
    QProcess exporter;
    // The exported public key goes straight from stdout into publicKeyFile(), which ReleaseServer
    // hands on as the key to check signatures against.
    exporter.setStandardOutputFile(publicKeyFile());
    exporter.start(QStringLiteral("rnpkeys"),
                   {QStringLiteral("--homedir"), home, QStringLiteral("--export-key"), name});
    if (!exporter.waitForFinished(120000) || exporter.exitCode() != 0)
        qFatal("rnpkeys cannot export the key");
}

TestSigningKey &TestSigningKey::release() {
    // A function-local static is made once, on first call, and then shared by every test in the
    // process, so the slow key generation happens at most once per key.
    static TestSigningKey key(QStringLiteral("Release test key"));
    return key;
}

TestSigningKey &TestSigningKey::other() {
    static TestSigningKey key(QStringLiteral("Other test key"));
    return key;
}

QByteArray TestSigningKey::sign(const QByteArray &data) {
    const QString input = m_dir.filePath(QStringLiteral("data"));
    const QString output = input + QStringLiteral(".sig");
    writeFile(input, data);
    // Each call reuses the same two file names, so the old signature is removed first; the bytes
    // read back can then only come from this call's rnp run.
    QFile::remove(output);
    runCommand(QStringLiteral("rnp"),
               {QStringLiteral("--homedir"), m_dir.filePath(QStringLiteral("home")),
                QStringLiteral("--sign"), QStringLiteral("--detach"), QStringLiteral("--userid"),
                m_name, QStringLiteral("--password"), QString(), input, QStringLiteral("--output"),
                output});
    return readFile(output);
}

ReleaseServer::ReleaseServer()
    : asset(launcherScript())
    , server([this](const HttpRequest &request) { return handle(request); })
    , m_signingKey("VIDLARK_ENGINE_SIGNING_KEY",
                   TestSigningKey::release().publicKeyFile().toUtf8()) {}

QByteArray ReleaseServer::launcherScript() {
    // The served asset is a shell launcher that forwards all its arguments to the system's engine,
    // so an installed "update" still behaves like the real program.
    return "#!/bin/sh\nexec " + systemEngine().toUtf8() + " \"$@\"\n";
}

QString ReleaseServer::assetUrl() const {
    return QString::fromLatin1(server.base() + kLatestPath + kAsset);
}

QByteArray ReleaseServer::assetOf(int tag) const {
    // Tag 1 serves the launcher unchanged, while tag 2 appends "# release 2" as a shell comment.
    // Each release therefore has a different digest but runs the same way.
    return tag == 1 ? asset : asset + "# release " + QByteArray::number(tag) + '\n';
}

// Builds a list in sha256sum format with filler lines for other platforms around the Linux asset's
// line. The mode can break it in three ways: WrongChecksum puts in a digest of other bytes,
// NoChecksumLine leaves the Linux line out, and OnlyZipListed returns a single zip entry instead.
QByteArray ReleaseServer::checksumList(int tag) const {
    const QByteArray program = assetOf(tag);
    QByteArray digest = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
    if (mode == Mode::WrongChecksum)
        digest = QCryptographicHash::hash("something else", QCryptographicHash::Sha256).toHex();
    QByteArray list = QByteArray(64, 'a') + "  yt-dlp.exe\n";
    if (mode == Mode::OnlyZipListed)
        return QByteArray(64, 'b') + "  yt-dlp_linux.zip\n";
    if (mode != Mode::NoChecksumLine)
        list += digest + "  yt-dlp_linux\n";
    list += QByteArray(64, 'c') + "  yt-dlp_macos\n";
    return list;
}

QByteArray ReleaseServer::folderName(int tag) const {
    // Folder names default to "v" plus the tag, so tag 3 is "v3", unless tagNames maps that tag to
    // another name.
    return tagNames.value(tag, 'v' + QByteArray::number(tag));
}

HttpReply ReleaseServer::handle(const HttpRequest &request) {
    const QByteArray path = request.path;
    // For example, with latestTag 1, ".../latest/download/SHA2-256SUMS" redirects to
    // ".../download/v1/SHA2-256SUMS". The target is built before any increment, so with moveLatest
    // this reply still names v1, and the next latest request names v2.
    if (path.startsWith(kLatestPath)) {
        const QByteArray target =
            kTagsPath + folderName(latestTag) + '/' + path.mid(kLatestPath.size());
        if (moveLatest)
            ++latestTag;
        return HttpReply::redirect(target);
    }
    if (!path.startsWith(kTagsPath))
        return HttpReply::text(404, "Not Found");
    const QByteArray rest = path.mid(kTagsPath.size()); // <folder>/<file>
    const qsizetype slash = rest.indexOf('/');
    int tag = 0;
    // Scans the known tags from 1 up to latestTag and keeps the first whose folder name matches,
    // so duplicate names resolve to the lower tag. An unknown folder leaves tag at 0 and gets a
    // 404.
    for (int candidate = 1; candidate <= latestTag && tag == 0; ++candidate) {
        if (folderName(candidate) == rest.left(slash))
            tag = candidate;
    }
    const QByteArray file = rest.mid(slash + 1);
    if (tag < 1 || tag > latestTag)
        return HttpReply::text(404, "Not Found");

    if (file == kAsset) {
        // Every asset request is counted before the mode is checked, including ones answered with
        // an error.
        ++m_assetRequests;
        switch (mode) {
        case Mode::NotFound:
            return HttpReply::text(404, "Not Found");
        case Mode::Unavailable:
            return HttpReply::text(503, "Service Unavailable");
        case Mode::Truncated: {
            HttpReply reply = HttpReply::text(200, assetOf(tag));
            // The reply claims the full body but stops after half of it, e.g. after 50 of 100
            // bytes.
            reply.truncateAt = reply.body.size() / 2;
            return reply;
        }
        default: {
            // In every other mode the asset is correct, and the test's delay, hold, hang and drip
            // settings shape how it is delivered.
            HttpReply reply = HttpReply::text(200, assetOf(tag));
            reply.delayMs = assetDelayMs;
            reply.held = holdAsset;
            reply.hang = assetHangs;
            reply.dripMs = assetDripMs;
            return reply;
        }
        }
    }
    if (file == "SHA2-256SUMS") {
        if (mode == Mode::NoChecksumList)
            return HttpReply::text(404, "Not Found");
        return HttpReply::text(200, checksumList(tag));
    }
    if (file == "SHA2-256SUMS.sig") {
        switch (mode) {
        case Mode::NoSignature:
            return HttpReply::text(404, "Not Found");
        case Mode::BadSignature:
            // Signs the list with one extra byte, so the right key gives a signature that does not
            // match the served list.
            return HttpReply::text(200, TestSigningKey::release().sign(checksumList(tag) + "x"));
        case Mode::OtherKeySignature:
            // Signs the right list with the second key, whose public key is not the one
            // ReleaseServer gives for checking.
            return HttpReply::text(200, TestSigningKey::other().sign(checksumList(tag)));
        default:
            return HttpReply::text(200, TestSigningKey::release().sign(checksumList(tag)));
        }
    }
    return HttpReply::text(404, "Not Found");
}

// The pages and feeds of MediaServer, made on request: "/subtitled.html",
// "/subtitled-webm.html", "/several-<count>.html" and "/feed-<count>.xml".
// A feed's enclosures are absolute addresses, as feeds have them (host: the request's).
static std::optional<HttpReply> pageReply(const QString &path, const QByteArray &host) {
    // Wraps a body in a minimal HTML document and sets an HTML content type, so the page is taken
    // as a web page and not as a file.
    auto html = [](const QByteArray &title, const QByteArray &body) {
        HttpReply reply =
            HttpReply::text(200, "<!DOCTYPE html><html><head><title>" + title +
                                     "</title></head><body>" + body + "</body></html>");
        reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        return reply;
    };
    if (path == u"/subtitled.html" || path == u"/subtitled-webm.html") {
        // Both subtitled pages have the same two subtitle tracks and poster; only the video file
        // differs.
        const QByteArray clip = path.contains(u"webm") ? "clip.webm" : "plain.mp4";
        return html("Subtitled", "<video controls poster=\"/poster.png\" src=\"/" + clip +
                                     "\"><track kind=\"subtitles\" srclang=\"en\" "
                                     "src=\"/en.vtt\"><track kind=\"subtitles\" "
                                     "srclang=\"de\" src=\"/de.vtt\"></video>");
    }
    // The pattern checks only the word, the count and a dot, so the word alone decides between
    // page and feed.
    static const QRegularExpression listed(QStringLiteral(R"(^/(several|feed)-([0-9]+)\.)"));
    const QRegularExpressionMatch match = listed.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    const int count = match.captured(2).toInt();
    QByteArray items;
    if (match.captured(1) == u"several") {
        for (int i = 1; i <= count; ++i)
            items += "<video controls src=\"/plain.mp4?v=" + QByteArray::number(i) + "\"></video>";
        return html("Several", items);
    }
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        items += "<item><title>Episode " + n + "</title><guid>episode-" + n +
                 "</guid><enclosure url=\"http://" + host + "/plain.mp4?e=" + n +
                 "\" length=\"1000\" type=\"video/mp4\"/>"
                 "<itunes:duration>2</itunes:duration></item>";
    }
    HttpReply reply =
        HttpReply::text(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\" "
                             "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>"
                             "<title>Feed</title><link>http://127.0.0.1/</link>" +
                                 items + "</channel></rss>");
    reply.headers = {{"Content-Type", "application/rss+xml"}};
    return reply;
}

MediaServer &MediaServer::instance() {
    // The media is generated the first time any test asks for the server and is then kept for the
    // rest of the process.
    static MediaServer media;
    return media;
}

// Runs ffmpeg on a test picture and a tone of the given length, encoded as H.264 and AAC.
static void makeMedia(const QString &picture, const QString &tone, const QString &seconds,
                      const QStringList &rest) {
    // The two lavfi inputs are a synthetic picture and a synthetic tone, and -t cuts both to the
    // same length.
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
    // The caller's arguments come after the codec options, so they can add mapping, output format
    // and the output path.
    runCommand(QStringLiteral("ffmpeg"), common + codecs + rest);
}

MediaServer::MediaServer() {
    const QString dir = m_dir.path();
    makeTestClip(dir + QStringLiteral("/plain.mp4"),
                 TestClip{.size = QStringLiteral("320x240"), .seconds = 2});
    QDir().mkpath(dir + QStringLiteral("/hls"));
    // Maps the picture twice to make two video renditions, 640x360 at 600k and 320x180 at 250k,
    // plus one audio rendition. The stream map puts all three in audio group "aud", and %v in the
    // file names becomes the rendition index, so the audio playlist is stream_2.m3u8. With 4
    // seconds and 2-second segments, each rendition gets two segments.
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
    // The copy is taken before the master is changed, so group-audio.m3u8 keeps the ffmpeg-written
    // master, in which the audio appears only as a group.
    QFile::copy(master, dir + QStringLiteral("/hls/group-audio.m3u8"));
    writeFile(master,
              readFile(master) +
                  "#EXT-X-STREAM-INF:BANDWIDTH=105600,CODECS=\"mp4a.40.2\"\nstream_2.m3u8\n");

    makeTestClip(dir + QStringLiteral("/clip.webm"), TestClip{.seconds = 2, .webm = true});
    writeFile(dir + QStringLiteral("/poster.png"), pngImage(160, 90));
    writeFile(dir + QStringLiteral("/en.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.500\nHello\n");
    writeFile(dir + QStringLiteral("/de.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.500\nHallo\n");

    const QString root = dir;
    // The handler holds its own copy of the directory path, not a reference to the constructor's
    // local.
    m_server = std::make_unique<LoopbackServer>([root](const HttpRequest &request) {
        QString path = QString::fromUtf8(request.path);
        // Drops any query, so addresses such as plain.mp4?v=2 map to the same file.
        path = path.section(u'?', 0, 0);
        // Any path containing ".." is refused, so reads stay under the media directory.
        if (path.contains(QStringLiteral("..")))
            return HttpReply::text(404, "Not Found");
        // Generated pages and feeds are checked first; they need no file on disk.
        if (const std::optional<HttpReply> page = pageReply(path, request.headers.value("host")))
            return *page;
        const QByteArray content = readFile(root + path);
        // An empty file is answered the same way as a missing one.
        if (content.isEmpty())
            return HttpReply::text(404, "Not Found");
        // The content type comes from the file extension, with a generic binary type for anything
        // not listed.
        QByteArray mime = "application/octet-stream";
        if (path.endsWith(u".mp4"))
            mime = "video/mp4";
        else if (path.endsWith(u".m3u8"))
            mime = "application/vnd.apple.mpegurl";
        else if (path.endsWith(u".ts"))
            mime = "video/mp2t";
        else if (path.endsWith(u".webm"))
            mime = "video/webm";
        else if (path.endsWith(u".png"))
            mime = "image/png";
        else if (path.endsWith(u".vtt"))
            mime = "text/vtt";
        return LoopbackServer::fileReply(request, content, mime);
    });
}

QString MediaServer::plainMp4Url() const {
    return m_server->url(QStringLiteral("/plain.mp4"));
}

QString MediaServer::hlsMasterUrl() const {
    return m_server->url(QStringLiteral("/hls/master.m3u8"));
}

QString MediaServer::subtitledPageUrl(bool webm) const {
    return m_server->url(webm ? QStringLiteral("/subtitled-webm.html")
                              : QStringLiteral("/subtitled.html"));
}

QString MediaServer::severalVideosPageUrl(int count) const {
    // The count is written into the page name, which pageReply parses back to decide how many
    // videos to generate.
    return m_server->url(QStringLiteral("/several-") + QString::number(count) +
                         QStringLiteral(".html"));
}

QString MediaServer::feedUrl(int count) const {
    return m_server->url(QStringLiteral("/feed-") + QString::number(count) +
                         QStringLiteral(".xml"));
}

QString MediaServer::hlsGroupAudioUrl() const {
    return m_server->url(QStringLiteral("/hls/group-audio.m3u8"));
}

void placeEngine(const QString &supportDir, const QByteArray &script) {
    // Writes the script as bin/yt-dlp under the given support directory, replacing any script
    // already placed there.
    writeScript(supportDir + QStringLiteral("/bin/yt-dlp"), script);
}
