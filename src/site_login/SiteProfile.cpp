#include "site_login/SiteProfile.h"

#include "base/Failure.h"
#include "base/Logging.h"
#include "engine/RunCookies.h"
#include "site_login/CookieExport.h"
#include "site_login/SiteWebEngine.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>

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

QObject *SiteProfile::webProfile() {
    if (m_webProfile)
        return m_webProfile;
    m_webEngine = SiteWebEngine::load(&m_loadFailure);
    if (!m_webEngine)
        return nullptr;
    const QString folder = storageFolder();
    if (QFile::exists(folder + u'/' + kForgetMark))
        clearSiteStorage(folder);
    m_cookies = new CookieExport(RunCookies::exportedFile(supportDir()),
                                 std::chrono::milliseconds(500), this);
    // The export goes before the profile when the app ends: the store may still report then.
    const QPointer<CookieExport> cookies(m_cookies);
    m_webProfile = m_webEngine->makeProfile(
        folder,
        [cookies](const QNetworkCookie &cookie) {
            if (cookies)
                cookies->add(cookie);
        },
        [cookies](const QNetworkCookie &cookie) {
            if (cookies)
                cookies->remove(cookie);
        },
        this);
    return m_webProfile;
}

void SiteProfile::saveSignIns() {
    if (m_cookies)
        m_cookies->exportNow();
}

void SiteProfile::forgetSignIns() {
    QObject *profile = webProfile();
    if (!profile)
        throw Failure(m_loadFailure);
    m_webEngine->clearCookiesAndCache(profile);
    m_cookies->forget();
    QFile mark(storageFolder() + u'/' + kForgetMark);
    if (!QDir().mkpath(storageFolder()) || !mark.open(QIODevice::WriteOnly))
        throw Failure(mark.errorString() + QStringLiteral(", path = '") + mark.fileName() + u'\'',
                      FailureKind::FileSystem);
}
