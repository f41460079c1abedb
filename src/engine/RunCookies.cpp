/*
 * Gives one engine run its own copy of the site cookies exported by the sign-in browser, and takes
 * it away again. The constructor reads the exported file, skips it when it holds only comments or
 * blank lines, and writes the content to a randomly named owner-only file in an owner-only folder
 * beside it; arguments hands that path to the engine, and the destructor deletes it.
 * removeLeftovers clears that same folder of copies that outlived their object.
 */
#include "engine/RunCookies.h"

#include "base/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder needs the execute bit for its owner to be entered at all.
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

QString copiesFolder(const QString &exportedFile) {
    return QFileInfo(exportedFile).absolutePath() + QStringLiteral("/run-cookies");
}

// The owner-only folder the private copies live in; empty when it cannot be made.
QString privateFolder(const QString &exportedFile) {
    const QString folder = copiesFolder(exportedFile);
    QDir dir;
    if (!dir.exists(folder) && !dir.mkdir(folder, kOwnerFolder))
        return {};
    // A folder left with wider permissions is narrowed before anything goes into it.
    if (!QFile::setPermissions(folder, kOwnerFolder))
        return {};
    return folder;
}

// Whether a cookie file's text holds at least one cookie line (comments start with "#", except
// the lines of HttpOnly cookies).
bool holdsCookies(const QByteArray &content) {
    // A file with only "# Netscape HTTP Cookie File" and blank lines gives false.
    for (const QByteArray &rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // In the Netscape cookie format "#HttpOnly_" starts a real cookie line, not a comment.
        if (!line.startsWith('#') || line.startsWith("#HttpOnly_"))
            return true;
    }
    return false;
}

} // namespace

QString RunCookies::exportedFile(const QString &supportDir) {
    return supportDir + QStringLiteral("/site-cookies.txt");
}

void RunCookies::removeLeftovers(const QString &exportedFile) {
    QDir folder(copiesFolder(exportedFile));
    // Hidden takes in names starting with a dot as well.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!folder.remove(name))
            qCInfo(lcEngine) << "could not remove a left-over cookie copy" << folder.filePath(name);
    }
}

RunCookies::RunCookies(const QString &exportedFile) {
    if (exportedFile.isEmpty())
        return;
    QFile exported(exportedFile);
    if (!exported.open(QIODevice::ReadOnly))
        return; // no sign-in was ever saved
    const QByteArray content = exported.readAll();
    exported.close();
    if (!holdsCookies(content))
        return;

    const QString folder = privateFolder(exportedFile);
    if (folder.isEmpty()) {
        qCInfo(lcEngine) << "no private folder for the site cookies:" << copiesFolder(exportedFile);
        return;
    }
    // QTemporaryFile replaces XXXXXX with random characters; with auto-removal off, the copy
    // outlives the QTemporaryFile and is deleted by the destructor instead.
    QTemporaryFile copy(folder + QStringLiteral("/run-XXXXXX.txt"));
    copy.setAutoRemove(false);
    if (!copy.open()) {
        qCInfo(lcEngine) << "could not make a private copy of the site cookies:"
                         << copy.errorString();
        return;
    }
    // Permissions are narrowed before the content goes in.
    const bool written =
        copy.setPermissions(kOwnerFile) && copy.write(content) == content.size() && copy.flush();
    const QString path = copy.fileName();
    copy.close();
    if (!written) {
        qCInfo(lcEngine) << "could not write a private copy of the site cookies";
        // A partly written copy is deleted, so the run goes without cookies.
        QFile::remove(path);
        return;
    }
    m_copy = path;
}

RunCookies::~RunCookies() {
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
}

QStringList RunCookies::arguments() const {
    if (m_copy.isEmpty())
        return {};
    return {QStringLiteral("--cookies"), m_copy};
}
