#pragma once

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <memory>

// An OpenPGP signing key made with rnpkeys once per test program, exported as an armored
// public key file.
class TestSigningKey {
public:
    // The key the release server signs with, and a second, unrelated one.
    static TestSigningKey &release();
    static TestSigningKey &other();
    QString publicKeyFile() const { return m_dir.filePath(QStringLiteral("public.asc")); }
    // A detached binary signature of `data`.
    QByteArray sign(const QByteArray &data);

private:
    explicit TestSigningKey(const QString &name);
    QTemporaryDir m_dir;
    QString m_name;
};

// Plays the engine's release site: "latest" redirects to a release's own folder, which holds
// the asset, its SHA2-256SUMS list and the list's signature SHA2-256SUMS.sig made with
// TestSigningKey::release(). While it lives, the app trusts that key instead of the built-in
// one.
class ReleaseServer {
public:
    enum class Mode {
        Normal,
        NotFound,
        Unavailable,
        WrongChecksum,
        NoChecksumList,
        NoChecksumLine,
        OnlyZipListed,
        Truncated,
        NoSignature,
        BadSignature,
        OtherKeySignature,
    };

    ReleaseServer();
    // The asset is a launcher for the system's real yt-dlp.
    static QByteArray launcherScript();

    QString assetUrl() const;
    // Requests for the program itself, in any release folder.
    int assetRequests() const { return m_assetRequests; }
    // The asset of release `tag`: `asset` for release 1, a variant of it for later ones.
    QByteArray assetOf(int tag) const;

    Mode mode = Mode::Normal;
    int assetDelayMs = 0;
    bool holdAsset = false; // the asset waits for server.releaseHeld()
    bool assetHangs = false;
    int assetDripMs = 0; // the asset comes a byte at a time, one every assetDripMs
    QByteArray asset;
    // The release that "latest" names; with moveLatest, every request for "latest" publishes a
    // new release right after it is answered.
    int latestTag = 1;
    bool moveLatest = false;
    // The names of the releases' folders where they differ from "v<tag>" ("2023.03.04").
    QMap<int, QByteArray> tagNames;
    LoopbackServer server;

private:
    HttpReply handle(const HttpRequest &request);
    QByteArray folderName(int tag) const;
    QByteArray checksumList(int tag) const;
    int m_assetRequests = 0;
    ScopedEnv m_signingKey;
};

// Media made with ffmpeg once per test program and served on loopback: a plain MP4 with
// sound, and an HLS master with two video renditions and one audio group. Pages around them
// give the engine's generic reader what sites give it: a page whose one <video> has a poster
// and two subtitle tracks, a page of several <video> elements, and podcast feeds.
class MediaServer {
public:
    static MediaServer &instance();
    QString plainMp4Url() const;
    QString hlsMasterUrl() const;
    // A page titled "Subtitled" with the plain MP4, a PNG poster and subtitle tracks "en"
    // and "de" (WebVTT); with webm, the clip is VP9 and Opus in WebM instead.
    QString subtitledPageUrl(bool webm = false) const;
    // A page titled "Several" of `count` <video> elements, each the plain MP4.
    QString severalVideosPageUrl(int count) const;
    // An RSS feed titled "Feed" of `count` items "Episode 1" to "Episode <count>", each with the
    // plain MP4 as its enclosure (under an address of its own) and a duration of 2 seconds.
    QString feedUrl(int count) const;
    // The same streams, with the audio only as a rendition group: the engine knows no codec of
    // it and offers no audio-only format of a known codec.
    QString hlsGroupAudioUrl() const;
    LoopbackServer &server() { return *m_server; }

private:
    MediaServer();
    QTemporaryDir m_dir;
    std::unique_ptr<LoopbackServer> m_server;
};

// Installs an engine program directly (for fake engines), making the bin folder as needed.
void placeEngine(const QString &supportDir, const QByteArray &script);

// A temporary home whose engine is already in place (by default a program that does nothing)
// and whose release server cannot be reached: start-up activates the installed engine at once.
class InstalledHome {
public:
    explicit InstalledHome(const QByteArray &engine = "#!/bin/sh\n") {
        placeEngine(m_home.supportDir(), engine);
    }
    QString path() const { return m_home.path(); }
    QString supportDir() const { return m_home.supportDir(); }

private:
    TempHome m_home;
    ScopedEnv m_url{"VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux"};
};
