#include "site_login/SiteProfile.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "engine/RunCookies.h"
#include "site_login/CookieExport.h"

#include <QDir>
#include <QFile>
#include <QQuickWebEngineProfile>
#include <QStandardPaths>
#include <QWebEngineCookieStore>

namespace {

// Left in the storage folder by forgetSignIns(): the site storage goes when the profile is next
// made.
const QString kForgetMark = QStringLiteral("forget-site-storage");

QString supportDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Removes everything in the storage folder but the cookie database: the cookie store emptied it
// already, and it holds the sign-ins made since.
void clearSiteStorage(const QString &folder) {
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName().startsWith(QStringLiteral("Cookies")))
            continue;
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? QDir(entry.filePath()).removeRecursively()
                                 : QFile::remove(entry.filePath());
        if (!removed)
            qCInfo(lcSiteLogin) << "could not remove site storage" << entry.filePath();
    }
}

} // namespace

SiteProfile::SiteProfile(QObject *parent)
    : QObject(parent) {}

SiteProfile::~SiteProfile() = default;

QString SiteProfile::storageFolder() {
    return supportDir() + QStringLiteral("/site-profile");
}

QQuickWebEngineProfile *SiteProfile::webProfile() {
    if (m_webProfile)
        return m_webProfile;
    const QString folder = storageFolder();
    if (QFile::exists(folder + u'/' + kForgetMark))
        clearSiteStorage(folder);
    m_webProfile = new QQuickWebEngineProfile(this);
    m_webProfile->setStorageName(QStringLiteral("site-login"));
    m_webProfile->setOffTheRecord(false);
    m_webProfile->setPersistentStoragePath(folder);
    // Many sites keep a sign-in in a session cookie; it is kept across restarts too.
    m_webProfile->setPersistentCookiesPolicy(QQuickWebEngineProfile::ForcePersistentCookies);
    m_cookies =
        new CookieExport(m_webProfile->cookieStore(), RunCookies::exportedFile(supportDir()),
                         std::chrono::milliseconds(500), this);
    return m_webProfile;
}

void SiteProfile::saveSignIns() {
    if (m_cookies)
        m_cookies->exportNow();
}

void SiteProfile::forgetSignIns() {
    QQuickWebEngineProfile *profile = webProfile();
    profile->cookieStore()->deleteAllCookies();
    profile->clearHttpCache();
    m_cookies->forget();
    QFile mark(storageFolder() + u'/' + kForgetMark);
    if (!QDir().mkpath(storageFolder()) || !mark.open(QIODevice::WriteOnly))
        throw Failure(mark.errorString() + QStringLiteral(", path = '") + mark.fileName() + u'\'',
                      FailureKind::FileSystem);
}
