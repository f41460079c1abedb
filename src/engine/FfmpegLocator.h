#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

// The ffmpeg program that the engine merges a video-only stream with its audio through.
struct FfmpegProgram {
    // What the engine is given with "--ffmpeg-location": the program's folder, or the program
    // itself when it has another name than "ffmpeg". Empty when none was found.
    QString location;
    // The version "ffmpeg -version" printed (such as "5.1.6-0+deb12u1"); empty when none was
    // found.
    QString version;
    bool found() const { return !location.isEmpty(); }
};

// Finds ffmpeg at start-up. The places looked at, in order: only the place the setting
// VIDLARK_FFMPEG_PATH names (the program or its folder) when it is set; otherwise the app's own
// folder (where the macOS bundle carries one), the engine's folder, /opt/homebrew/bin,
// /usr/local/bin, /usr/bin, and then the folders of PATH. A GUI app on macOS does not get the
// shell's PATH, hence the fixed folders before it.
namespace FfmpegLocator {

// The program files to try, in order, without duplicates.
QStringList candidates(const QString &engineDir);

// The first candidate that runs "ffmpeg -version" to a clean end within probeLimit and says it
// is ffmpeg; an FfmpegProgram that is not found() when there is none.
QCoro::Task<FfmpegProgram> find(QString engineDir,
                                std::chrono::milliseconds probeLimit = std::chrono::seconds(10));

// The version in the output of "ffmpeg -version" ("ffmpeg version <version> ..."); empty
// when the output is not ffmpeg's.
QString versionFrom(const QString &versionOutput);

// How to install ffmpeg on this platform, as a command.
QString installCommand();

// What the user is told at start-up when no ffmpeg was found.
QString missingNotice();

} // namespace FfmpegLocator
