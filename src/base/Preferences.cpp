/*
 * Resolves each user preference from its environment override, else the stored QSettings value,
 * else a built-in default, and then clamps or checks it into the key's range. store() applies the
 * same ranges before writing. An override counts as set only when its trimmed text is non-empty.
 * The stored key names differ from the environment variable names. Every read and every store
 * opens its own QSettings on the same "Vidlark"/"Vidlark" scope.
 */
#include "base/Preferences.h"

#include "base/Failure.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <optional>

namespace Preferences {

namespace {

constexpr int kDefaultParallel = 4;
constexpr int kMaxParallel = 16;
// 1 GiB per second: beyond any line, and far from overflowing the engine's rate.
constexpr int kMaxSpeedLimitKiB = 1024 * 1024;
const QString kDefaultQuality = QStringLiteral("360");

QSettings preferences() {
    return QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"));
}

QString storedKey(Key key) {
    switch (key) {
    case Key::DownloadFolder:
        return QStringLiteral("downloadFolder");
    case Key::ParallelDownloads:
        return QStringLiteral("parallelDownloads");
    case Key::SpeedLimit:
        return QStringLiteral("speedLimitKiB");
    case Key::DefaultQuality:
        return QStringLiteral("defaultQuality");
    case Key::ClipboardSuggestion:
        return QStringLiteral("clipboardSuggestion");
    case Key::Notifications:
        return QStringLiteral("notifications");
    }
    return {};
}

QString overrideText(Key key) {
    return QString::fromUtf8(qgetenv(environmentName(key))).trimmed();
}

// The override when set, else the stored value, else nothing.
std::optional<QString> raw(Key key) {
    // Both the override and the stored value come back trimmed, so " 1080 " reads as "1080".
    if (isOverridden(key))
        return overrideText(key);
    const QVariant stored = preferences().value(storedKey(key));
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString().trimmed();
}

std::optional<bool> switchValue(const QString &text) {
    const QString lowered = text.toLower();
    if (lowered == u"on" || lowered == u"true" || lowered == u"yes" || lowered == u"1")
        return true;
    if (lowered == u"off" || lowered == u"false" || lowered == u"no" || lowered == u"0")
        return false;
    return std::nullopt;
}

bool switchOf(Key key) {
    const std::optional<QString> text = raw(key);
    // A missing value or an unrecognised word counts as on, so "maybe" means on. Only off, false,
    // no or 0, in any case, turns a switch off.
    return text ? switchValue(*text).value_or(true) : true;
}

std::optional<int> numberOf(Key key) {
    const std::optional<QString> text = raw(key);
    bool ok = false;
    // toInt fails on empty or non-numeric text, so "abc" or an absent value gives none, and the
    // caller uses its default.
    const int number = text ? text->toInt(&ok) : 0;
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

const char *environmentName(Key key) {
    switch (key) {
    case Key::DownloadFolder:
        return "VIDLARK_DOWNLOAD_FOLDER";
    case Key::ParallelDownloads:
        return "VIDLARK_MAX_PARALLEL_DOWNLOADS";
    case Key::SpeedLimit:
        return "VIDLARK_SPEED_LIMIT_KIB";
    case Key::DefaultQuality:
        return "VIDLARK_DEFAULT_QUALITY";
    case Key::ClipboardSuggestion:
        return "VIDLARK_CLIPBOARD_SUGGESTION";
    case Key::Notifications:
        return "VIDLARK_NOTIFICATIONS";
    }
    return "";
}

bool isOverridden(Key key) {
    // Whitespace alone does not count as an override, because the text is trimmed.
    return !overrideText(key).isEmpty();
}

QString downloadFolder() {
    return raw(Key::DownloadFolder).value_or(QString());
}

int parallelDownloads() {
    // An override is read through Settings::maxParallelDownloads(), which parses the same variable
    // with its own fallback of 4 and range of 1 to 16.
    if (isOverridden(Key::ParallelDownloads))
        return Settings::maxParallelDownloads();
    // A stored "40" gives 16, "0" gives 1, and an absent value gives 4.
    return std::clamp(numberOf(Key::ParallelDownloads).value_or(kDefaultParallel), 1, kMaxParallel);
}

int speedLimitKiB() {
    // A negative value becomes 0, which means no limit, and anything above 1048576 KiB becomes
    // 1048576.
    return std::clamp(numberOf(Key::SpeedLimit).value_or(0), 0, kMaxSpeedLimitKiB);
}

QList<int> qualityHeights() {
    return {2160, 1440, 1080, 720, 480, 360};
}

bool isQuality(const QString &text) {
    bool ok = false;
    const int height = text.toInt(&ok);
    // Heights must match exactly: "1080" passes, while "1000" and "1080p" do not.
    return text == u"best" || text == u"audio" || (ok && qualityHeights().contains(height));
}

QString defaultQuality() {
    // The text is lowercased before the check, so "BEST" becomes "best". An unknown text such as
    // "4k" falls back to "360".
    const QString text = raw(Key::DefaultQuality).value_or(kDefaultQuality).toLower();
    return isQuality(text) ? text : kDefaultQuality;
}

bool clipboardSuggestion() {
    return switchOf(Key::ClipboardSuggestion);
}

bool notifications() {
    return switchOf(Key::Notifications);
}

void store(Key key, const QVariant &value) {
    QVariant kept = value;
    switch (key) {
    case Key::ParallelDownloads:
        kept = std::clamp(value.toInt(), 1, kMaxParallel);
        break;
    case Key::SpeedLimit:
        kept = std::clamp(value.toInt(), 0, kMaxSpeedLimitKiB);
        break;
    case Key::DefaultQuality:
        // Unlike defaultQuality(), this branch does not lowercase the text, so "BEST" is stored as
        // "360".
        kept = isQuality(value.toString()) ? value.toString() : kDefaultQuality;
        break;
    case Key::ClipboardSuggestion:
    case Key::Notifications:
        // Switches are stored as "on" or "off", words that switchValue() reads back.
        kept = value.toBool() ? QStringLiteral("on") : QStringLiteral("off");
        break;
    case Key::DownloadFolder:
        kept = value.toString();
        break;
    }
    QSettings settings = preferences();
    // An empty folder removes the key instead of storing empty text, so raw() then finds nothing
    // and the built-in folder applies.
    if (key == Key::DownloadFolder && kept.toString().isEmpty())
        settings.remove(storedKey(key));
    else
        settings.setValue(storedKey(key), kept);
    settings.sync();
    // sync() writes now, so a failed write shows up here as a FileSystem Failure.
    if (settings.status() != QSettings::NoError)
        throw Failure(QCoreApplication::translate("Preferences", "The setting could not be stored"),
                      FailureKind::FileSystem);
}

} // namespace Preferences
