#pragma once

#include "engine/ReleaseFetcher.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>

// Installs the JavaScript runtime that the engine needs for some sites (deno) beside the engine
// program, where the engine's runs find it. One update:
//  1. does nothing when the setting turns the runtime off, or when the installed runtime runs
//     and the last check is less than a day old;
//  2. reads the ".sha256sum" file published beside the platform's release asset and stops
//     there when it names the asset installed last time;
//  3. streams the asset (a zip archive) to "<target>.zip.download" and checks its checksum;
//  4. unpacks the one entry named like the program, and nothing else, to "<target>.download",
//     runs it with "--version" and renames it over the target.
// The time of the check and the checksum of the installed asset are kept in a state file.
class RuntimeInstaller : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Off,       // the setting turns the runtime off
        NotDue,    // checked less than a day ago, or an update is already under way
        Unchanged, // the release's asset is the installed one
        Installed, // a new runtime is in place
    };
    Q_ENUM(Outcome)

    explicit RuntimeInstaller(QObject *parent = nullptr);

    // Updates the runtime at `target` (whose folder must exist), remembering the check in
    // `stateFile`. Throws a Failure whose text says in plain words what failed; the runtime in
    // place, if any, is then left as it was.
    QCoro::Task<Outcome> update(QString target, QString stateFile);

    // The version the installed runtime printed ("2.5.6"); empty while unknown.
    QString installedVersion() const { return m_version; }

    void setLimits(const InstallerLimits &limits) { m_fetch.setLimits(limits); }
    // The least time between two checks of the release; a day unless tests shorten it.
    void setCheckInterval(std::chrono::milliseconds interval) { m_checkInterval = interval; }

    // The program's file name in its folder and in the archive: "deno" ("deno.exe" on Windows).
    static QString programName();

signals:
    void installedVersionChanged();

private:
    struct State {
        QDateTime checkedAt;
        QByteArray assetDigest;
    };
    QCoro::Task<Outcome> checkAndInstall(QString target, QString stateFile, State state);
    void setInstalledVersion(const QString &version);
    static State readState(const QString &path);
    // Returns an empty text when the state is written, otherwise the reason.
    [[nodiscard]] static QString writeState(const QString &path, const State &state);

    ReleaseFetcher m_fetch;
    std::chrono::milliseconds m_checkInterval{std::chrono::hours(24)};
    QString m_version;
    bool m_running = false;
};
