#pragma once

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <memory>

// Plays the engine's release site: the asset (behind a redirect) and its SHA2-256SUMS list.
class ReleaseServer {
public:
    enum class Mode {
        Normal,
        NotFound,
        Unavailable,
        WrongChecksum,
        NoChecksumList,
        NoChecksumLine,
        Truncated,
    };

    ReleaseServer();
    // The asset is a launcher for the system's real yt-dlp.
    static QByteArray launcherScript();

    QString assetUrl() const;
    int assetRequests() const { return m_assetRequests; }

    Mode mode = Mode::Normal;
    int assetDelayMs = 0;
    bool holdAsset = false; // the asset waits for server.releaseHeld()
    QByteArray asset;
    LoopbackServer server;

private:
    HttpReply handle(const HttpRequest &request);
    int m_assetRequests = 0;
};

// Media made with ffmpeg once per test program and served on loopback: a plain MP4 with
// sound, and an HLS master with two video renditions and one audio group.
class MediaServer {
public:
    static MediaServer &instance();
    QString plainMp4Url() const;
    QString hlsMasterUrl() const;
    LoopbackServer &server() { return *m_server; }

private:
    MediaServer();
    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
};

// Installs an engine program directly (for fake engines), making the bin folder as needed.
void placeEngine(const QString &supportDir, const QByteArray &script);
