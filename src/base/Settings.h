#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// Every outside address the app talks to or shows, in one place. Each value has a built-in
// default and an environment override (VIDLARK_...), read at the moment of use so that tests
// and demos can point the app at loopback servers.
namespace Settings {

// Full address of the engine release asset under the "latest" release; it redirects to the
// release's own folder, from which the checksum list SHA2-256SUMS and its signature are read.
QString engineReleaseUrl();
// An armored OpenPGP public key file whose primary key must have signed the release's checksum
// list; empty for the engine project's release key built into the app.
QString engineSigningKeyFile();
// File name of the release asset (the last path segment of engineReleaseUrl()).
QString engineAssetName();

// Whether the app installs and updates the JavaScript runtime that the engine uses for some
// sites; off for users who bring their own.
bool jsRuntimeEnabled();
// The folder (ending in '/') of the runtime's release; the asset and its ".sha256sum" file are
// read from it.
QString jsRuntimeReleaseUrl();
// File name of the runtime's release asset for this platform ("deno-<cpu>-<system>.zip").
QString jsRuntimeAssetName();
// Where ffmpeg is: the program itself or its folder. Empty (the default) lets the start-up check
// look in the usual places; when set, only this place is looked at.
QString ffmpegPath();

QStringList shortLinkHosts();
QString familyShortDomain();
QString searchStartPage();
QString privacyPolicyUrl();
QString shareHost();
QString developerContactUrl();
QString developerName();

struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString authDomain;
    QString storageBucket;
    QString measurementId;
    // A cloud project exists only when the options that identify it and let it be read are set.
    bool isConfigured() const { return !apiKey.isEmpty() && !projectId.isEmpty(); }
};
CloudOptions cloudOptions();
// Base address of the cloud document database's REST interface.
QString cloudBaseUrl();
// How often the remote download switch is read again (seconds, fractions allowed).
std::chrono::milliseconds cloudPollInterval();

// How many downloads run at once (1 to 16, 4 unless set); further jobs wait their turn.
int maxParallelDownloads();

} // namespace Settings
