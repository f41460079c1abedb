/*
 * Checks a folder the user chose for finished downloads. problem() runs its checks in order
 * (given, absolute, exists, is a folder, takes a new file), stops at the first that fails, and
 * returns that reason. unusableReason() turns that reason into a job's error, with its own text
 * when the path is no longer a directory. Both return empty when the folder can be used.
 */
#include "download_manager/DownloadFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace DownloadFolder {

QString problem(const QString &path) {
    if (path.trimmed().isEmpty())
        return QCoreApplication::translate("DownloadFolder", "No folder was given.");
    // This is checked before QFileInfo is built, so a relative path is never resolved against the
    // process's working directory.
    if (QDir::isRelativePath(path))
        return QCoreApplication::translate("DownloadFolder",
                                           "The folder must be given by its full path.");
    const QFileInfo info(path);
    if (!info.exists())
        return QCoreApplication::translate("DownloadFolder", "The folder does not exist.");
    if (!info.isDir())
        return QCoreApplication::translate("DownloadFolder", "This is a file, not a folder.");
    // Permissions alone do not tell (a read-only file system, access lists): try it.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".vidlark-write-test-XXXXXX")));
    // The probe is a QTemporaryFile, which removes its file when it goes out of scope, so a check
    // that passes leaves nothing behind.
    if (!probe.open())
        //: %1 is the system's reason.
        return QCoreApplication::translate("DownloadFolder",
                                           "The folder cannot be written to (%1).")
            .arg(probe.errorString());
    return {};
}

QString unusableReason(const QString &path) {
    if (!QFileInfo(path).isDir())
        return QCoreApplication::translate(
                   "DownloadFolder", "The download folder %1 no longer exists. Create it "
                                     "again or choose another folder in Settings, then retry.")
            .arg(path);
    // Reached only for a directory that exists, so %2 is one of problem()'s later sentences,
    // usually the write failure.
    if (const QString why = problem(path); !why.isEmpty())
        //: %1 is the folder, %2 why it cannot be used.
        return QCoreApplication::translate("DownloadFolder",
                                           "The download folder %1 cannot be used: %2 Choose "
                                           "another folder in Settings, then retry.")
            .arg(path, why);
    return {};
}

} // namespace DownloadFolder
