/*
 * Supplies the built-in defaults for engine and runtime downloads, links, cloud access and limits,
 * and lets a VIDLARK_ environment variable replace each one; the variable is read on every call.
 * value() uses a variable only when its raw bytes are non-empty, and trims it. Some getters then
 * normalise the text further: lowering its case, adding a trailing slash, splitting a list, or
 * parsing and bounding a number.
 */
#include "base/Settings.h"

#include <algorithm>

#include <QSysInfo>
#include <QUrl>

namespace {

QString value(const char *name, const QString &fallback) {
    const QByteArray raw = qgetenv(name);
    // A variable set only to spaces is non-empty, so it yields an empty string rather than the
    // fallback.
    return raw.isEmpty() ? fallback : QString::fromUtf8(raw).trimmed();
}

QString defaultReleaseAsset() {
#ifdef Q_OS_MACOS
    return QStringLiteral("yt-dlp_macos");
#else
    return QStringLiteral("yt-dlp_linux");
#endif
}

} // namespace

namespace Settings {

QString engineReleaseUrl() {
    return value("VIDLARK_ENGINE_RELEASE_URL",
                 QStringLiteral("https://github.com/yt-dlp/yt-dlp/releases/latest/download/") +
                     defaultReleaseAsset());
}

QString engineAssetName() {
    // The asset name is the URL's last path segment, so an overridden URL also changes the name.
    return QUrl(engineReleaseUrl()).fileName();
}

QString engineSigningKeyFile() {
    return value("VIDLARK_ENGINE_SIGNING_KEY", {});
}

bool jsRuntimeEnabled() {
    static const QStringList offWords{QStringLiteral("off"), QStringLiteral("false"),
                                      QStringLiteral("no"), QStringLiteral("0")};
    // Unset, or any text other than off, false, no or 0 in any case, leaves the runtime on.
    return !offWords.contains(value("VIDLARK_JS_RUNTIME", {}).toLower());
}

QString jsRuntimeReleaseUrl() {
    QString url =
        value("VIDLARK_JS_RUNTIME_RELEASE_URL",
              QStringLiteral("https://github.com/denoland/deno/releases/latest/download/"));
    // Adds a trailing slash when missing, so text appended to the URL starts a new path segment.
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString jsRuntimeAssetName() {
    // The release names the processor as the compiler does; Qt calls 64-bit ARM "arm64".
    QString cpu = QSysInfo::buildCpuArchitecture();
    if (cpu == u"arm64")
        cpu = QStringLiteral("aarch64");
#if defined(Q_OS_MACOS)
    const QString system = QStringLiteral("apple-darwin");
#elif defined(Q_OS_WIN)
    const QString system = QStringLiteral("pc-windows-msvc");
#else
    const QString system = QStringLiteral("unknown-linux-gnu");
#endif
    // On a 64-bit x86 Linux build this gives "deno-x86_64-unknown-linux-gnu.zip".
    return QStringLiteral("deno-") + cpu + u'-' + system + QStringLiteral(".zip");
}

QString ffmpegPath() {
    return value("VIDLARK_FFMPEG_PATH", {});
}

QStringList shortLinkHosts() {
    static const QString defaults = QStringLiteral(
        "b23.tv,bit.ly,buff.ly,cutt.ly,fb.watch,goo.gl,pin.it,shorturl.at,t.co,tinyurl.com,"
        "youtu.be,is.gd,rebrand.ly");
    QStringList hosts;
    // Each entry is trimmed and lowercased, and empty entries are dropped, so " T.CO, ,bit.ly"
    // gives t.co and bit.ly.
    for (const QString &host : value("VIDLARK_SHORT_LINK_HOSTS", defaults).split(u',')) {
        const QString clean = host.trimmed().toLower();
        if (!clean.isEmpty())
            hosts.append(clean);
    }
    return hosts;
}

QString familyShortDomain() {
    return value("VIDLARK_FAMILY_SHORT_DOMAIN", QStringLiteral("youtu.be")).toLower();
}

QString searchStartPage() {
    return value("VIDLARK_SEARCH_START_PAGE", QStringLiteral("https://duckduckgo.com/"));
}

QString privacyPolicyUrl() {
    return value("VIDLARK_PRIVACY_POLICY_URL", QStringLiteral("https://vidlark.app/privacy"));
}

QString shareHost() {
    return value("VIDLARK_SHARE_HOST", QStringLiteral("t.me"));
}

QString developerContactUrl() {
    return value("VIDLARK_DEVELOPER_CONTACT_URL", QStringLiteral("https://t.me/vidlark"));
}

QString developerName() {
    return value("VIDLARK_DEVELOPER_NAME", QStringLiteral("Vidlark Team"));
}

CloudOptions cloudOptions() {
    return CloudOptions{
        value("VIDLARK_CLOUD_API_KEY", {}),
        value("VIDLARK_CLOUD_APP_ID", {}),
        value("VIDLARK_CLOUD_MESSAGING_SENDER_ID", {}),
        value("VIDLARK_CLOUD_PROJECT_ID", {}),
        value("VIDLARK_CLOUD_AUTH_DOMAIN", {}),
        value("VIDLARK_CLOUD_STORAGE_BUCKET", {}),
        value("VIDLARK_CLOUD_MEASUREMENT_ID", {}),
    };
}

QString cloudBaseUrl() {
    return value("VIDLARK_CLOUD_BASE_URL", QStringLiteral("https://firestore.googleapis.com"));
}

std::chrono::milliseconds cloudPollInterval() {
    constexpr std::chrono::milliseconds fallback{30'000};
    bool ok = false;
    const double seconds = value("VIDLARK_CLOUD_POLL_SECONDS", {}).toDouble(&ok);
    // !(seconds > 0) rejects zero and negative values, and also NaN, which fails every comparison.
    if (!ok || !(seconds > 0))
        return fallback;
    // Rounds to whole milliseconds with a minimum of 1: "0.0001" gives 1 ms and "2.5" gives 2500
    // ms.
    return std::chrono::milliseconds(qMax<qint64>(1, qRound64(seconds * 1000)));
}

int maxParallelDownloads() {
    constexpr int fallback = 4;
    bool ok = false;
    // Out-of-range counts are clamped, so "0" gives 1 and "99" gives 16; unparsable or absent text
    // gives 4.
    const int count = value("VIDLARK_MAX_PARALLEL_DOWNLOADS", {}).trimmed().toInt(&ok);
    if (!ok)
        return fallback;
    return std::clamp(count, 1, 16);
}

} // namespace Settings
