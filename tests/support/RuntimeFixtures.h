#pragma once

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Plays the JavaScript runtime's release folder: the platform's asset, a zip archive made here
// that holds a small program named like the runtime, and the asset's ".sha256sum" file. While
// it lives, the app reads the runtime from it, with the runtime turned on.
class RuntimeServer {
public:
    enum class Mode {
        Normal,
        WrongChecksum,  // the checksum file names other bytes
        NoChecksumFile, // 404 for the ".sha256sum" file
        OtherAsset,     // the checksum file names another file
        AssetNotFound,  // 404 for the asset
        Truncated,      // the asset's answer stops half-way
    };

    RuntimeServer();

    // A zip archive of (name, content) entries, each marked as a runnable file.
    static QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>> &entries);
    // A program that answers "--version" the way the runtime does, with this version.
    static QByteArray program(const QByteArray &version);
    // The release archive of that program under the runtime's own name.
    static QByteArray archiveOf(const QByteArray &version);

    QString releaseUrl() const;
    QString assetName() const;
    int assetRequests() const { return m_assetRequests; }
    int checksumRequests() const { return m_checksumRequests; }

    Mode mode = Mode::Normal;
    // How the ".sha256sum" file names the digest; "%1" stands for the digest ("%U" for it in
    // upper case), "%2" for the asset's name.
    QByteArray checksumFormat = "%1  %2\n";
    // The ".sha256sum" file waits for server.releaseHeld().
    bool holdChecksum = false;
    QByteArray archive = archiveOf("2.5.6");
    LoopbackServer server;

private:
    HttpReply handle(const HttpRequest &request);
    int m_assetRequests = 0;
    int m_checksumRequests = 0;
    ScopedEnv m_url;
    ScopedEnv m_on;
};
