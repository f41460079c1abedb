#include "download_manager/DownloadFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace DownloadFolder {

QString problem(const QString &path) {
    if (path.trimmed().isEmpty())
        return QStringLiteral("No folder was given.");
    if (QDir::isRelativePath(path))
        return QStringLiteral("The folder must be given by its full path.");
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The folder does not exist.");
    if (!info.isDir())
        return QStringLiteral("This is a file, not a folder.");
    // Permissions alone do not tell (a read-only file system, access lists): try it.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".vidlark-write-test-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("The folder cannot be written to (") + probe.errorString() +
               QStringLiteral(").");
    return {};
}

QString unusableReason(const QString &path) {
    if (!QFileInfo(path).isDir())
        return QStringLiteral("The download folder ") + path +
               QStringLiteral(" no longer exists. Create it again or choose another folder in "
                              "Settings, then retry.");
    if (const QString why = problem(path); !why.isEmpty())
        return QStringLiteral("The download folder ") + path + QStringLiteral(" cannot be used: ") +
               why + QStringLiteral(" Choose another folder in Settings, then retry.");
    return {};
}

} // namespace DownloadFolder
