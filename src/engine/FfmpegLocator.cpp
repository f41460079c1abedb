/*
 * Finds a working ffmpeg by building an ordered list of candidate program paths and trying each
 * one with "-version" until one ends cleanly and prints an ffmpeg version line. candidates fixes
 * the order and drops repeats. find skips anything that is not an executable file, calls probe on
 * the rest, and turns the first success into the location the engine is given. versionFrom reads
 * probe's output, and installCommand and missingNotice give the text shown when nothing is found.
 */
#include "engine/FfmpegLocator.h"

#include "base/Failure.h"
#include "base/Settings.h"
#include "engine/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kProgram = QStringLiteral("ffmpeg");

// Runs one candidate with "-version"; its version, or empty when it is no ffmpeg that works here.
QCoro::Task<QString> probe(QString program, std::chrono::milliseconds limit) {
    const QStringList arguments{QStringLiteral("-version")};
    // An empty handle whose deleter does nothing, declared outside the try so that the process
    // started inside it stays in scope after the try.
    ProcessHandle process(nullptr, [](QProcess *) {});
    try {
        process = co_await startProcess(program, arguments);
    } catch (const Failure &) {
        co_return QString();
    }
    const bool ended = co_await waitForExit(process.get(), limit);
    // On timeout the child is killed and waited for once more, up to another limit, and the
    // candidate is given up whatever that wait returns.
    if (!ended) {
        process->kill();
        co_await waitForExit(process.get(), limit);
        co_return QString();
    }
    // A crash or a non-zero exit rejects the candidate even when it printed a version.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return QString();
    co_return FfmpegLocator::versionFrom(QString::fromUtf8(process->readAllStandardOutput()));
}

} // namespace

namespace FfmpegLocator {

QStringList candidates(const QString &engineDir) {
    const QString setting = Settings::ffmpegPath();
    // When the setting is set, only it is tried. A folder such as "/opt/tools/" is cleaned to
    // "/opt/tools" and gets "/ffmpeg" appended; anything else is taken as the program itself, and
    // find checks whether it exists.
    if (!setting.isEmpty()) {
        const QFileInfo place(QDir::cleanPath(setting));
        return {place.isDir() ? place.filePath() + u'/' + kProgram : place.filePath()};
    }
    QStringList folders;
    // applicationDirPath needs an application object; without one, the app's folder is left out.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    if (!engineDir.isEmpty())
        folders << engineDir;
    folders << QStringLiteral("/opt/homebrew/bin") << QStringLiteral("/usr/local/bin")
            << QStringLiteral("/usr/bin");
    // Relative PATH entries are skipped, since they would depend on the current folder.
    for (const QString &folder : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    }
    QStringList programs;
    for (const QString &folder : std::as_const(folders)) {
        // cleanPath makes "/usr/bin/" and "/usr/bin" the same path, so the contains check keeps
        // only the first of them.
        const QString program = QDir::cleanPath(folder) + u'/' + kProgram;
        if (!programs.contains(program))
            programs << program;
    }
    return programs;
}

QCoro::Task<FfmpegProgram> find(QString engineDir, std::chrono::milliseconds probeLimit) {
    // Named, so that the list surely lives across the suspensions of the loop.
    const QStringList places = candidates(engineDir);
    for (const QString &candidate : places) {
        const QFileInfo file(candidate);
        if (!file.isFile() || !file.isExecutable())
            continue;
        const QString version = co_await probe(file.absoluteFilePath(), probeLimit);
        if (version.isEmpty())
            continue;
        // The engine finds "ffmpeg" (and ffprobe beside it) in a folder; a program of another
        // name is given by its own path.
        const QString location =
            file.fileName() == kProgram ? file.absolutePath() : file.absoluteFilePath();
        co_return FfmpegProgram{location, version};
    }
    co_return FfmpegProgram{};
}

QString versionFrom(const QString &versionOutput) {
    static const QString start = QStringLiteral("ffmpeg version ");
    const QString firstLine = versionOutput.section(u'\n', 0, 0).trimmed();
    if (!firstLine.startsWith(start))
        return {};
    return firstLine.mid(start.size()).section(u' ', 0, 0);
}

QString installCommand() {
#ifdef Q_OS_MACOS
    return QStringLiteral("brew install ffmpeg");
#else
    return QStringLiteral("sudo apt install ffmpeg");
#endif
}

QString missingNotice() {
    //: %1 is the command that installs ffmpeg.
    return QCoreApplication::translate(
               "FfmpegLocator",
               "ffmpeg was not found, so videos whose sound comes separately (such as \"Best "
               "video + audio\") cannot be downloaded until it is installed. Install it with: %1")
        .arg(installCommand());
}

} // namespace FfmpegLocator
