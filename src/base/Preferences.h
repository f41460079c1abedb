#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// The user's own choices, made on the Settings page and stored in the app's preferences
// (QSettings "Vidlark"/"Vidlark", beside the bridge address). Each has an environment override
// (VIDLARK_...) for tests and administrators: when it is set, it wins over the stored value and
// the page shows the setting as fixed.
namespace Preferences {

enum class Key {
    DownloadFolder,      // text: a folder's full path; empty for the built-in downloads folder
    ParallelDownloads,   // number: 1 to 16
    SpeedLimit,          // number: KiB per second and download; 0 for no limit
    DefaultQuality,      // text: "best", "audio" or a maximum height in pixels ("1080")
    ClipboardSuggestion, // on/off
    Notifications,       // on/off
};

// The environment variable that overrides the key.
const char *environmentName(Key key);
// Whether the environment overrides the key.
bool isOverridden(Key key);

// The value in force: the override, else the stored value, else the built-in default; always
// within the key's range.
QString downloadFolder();
int parallelDownloads();
int speedLimitKiB();
QString defaultQuality();
bool clipboardSuggestion();
bool notifications();

// The maximum heights the default quality may name, highest first.
QList<int> qualityHeights();
// Whether the text names a default quality ("best", "audio" or one of qualityHeights()).
bool isQuality(const QString &text);

// Stores a value (the override, if any, still wins); throws a Failure when the preferences
// cannot be written. A value outside the key's range is brought into it.
void store(Key key, const QVariant &value);

} // namespace Preferences
