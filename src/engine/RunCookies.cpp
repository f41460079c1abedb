#include "engine/RunCookies.h"

#include "base/Logging.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder = kOwnerFile | QFileDevice::ExeOwner;

// The owner-only folder the private copies live in; empty when it cannot be made.
QString privateFolder(const QString &supportDir) {
    const QString folder = supportDir + QStringLiteral("/run-cookies");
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
    for (const QByteArray &rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (!line.startsWith('#') || line.startsWith("#HttpOnly_"))
            return true;
    }
    return false;
}

} // namespace

QString RunCookies::exportedFile(const QString &supportDir) {
    return supportDir + QStringLiteral("/site-cookies.txt");
}

RunCookies::RunCookies(const QString &supportDir) {
    QFile exported(exportedFile(supportDir));
    if (!exported.open(QIODevice::ReadOnly))
        return; // no sign-in was ever saved
    const QByteArray content = exported.readAll();
    exported.close();
    if (!holdsCookies(content))
        return;

    const QString folder = privateFolder(supportDir);
    if (folder.isEmpty()) {
        qCInfo(lcEngine) << "no private folder for the site cookies in" << supportDir;
        return;
    }
    QTemporaryFile copy(folder + QStringLiteral("/run-XXXXXX.txt"));
    copy.setAutoRemove(false);
    if (!copy.open()) {
        qCInfo(lcEngine) << "could not make a private copy of the site cookies:"
                         << copy.errorString();
        return;
    }
    const bool written =
        copy.setPermissions(kOwnerFile) && copy.write(content) == content.size() && copy.flush();
    const QString path = copy.fileName();
    copy.close();
    if (!written) {
        qCInfo(lcEngine) << "could not write a private copy of the site cookies";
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
