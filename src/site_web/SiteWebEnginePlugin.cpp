#include "site_web/SiteWebEnginePlugin.h"

#include <QQuickWebEngineProfile>
#include <QWebEngineCookieStore>

QObject *SiteWebEnginePlugin::makeProfile(const QString &folder, CookieChange added,
                                          CookieChange removed, QObject *parent) {
    auto *profile = new QQuickWebEngineProfile(parent);
    profile->setStorageName(QStringLiteral("site-login"));
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(folder);
    // Many sites keep a sign-in in a session cookie; it is kept across restarts too.
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::ForcePersistentCookies);
    QWebEngineCookieStore *store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, profile, std::move(added));
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, profile, std::move(removed));
    // The cookies it holds already arrive like newly added ones.
    store->loadAllCookies();
    return profile;
}

void SiteWebEnginePlugin::clearCookiesAndCache(QObject *profile) {
    auto *webProfile = qobject_cast<QQuickWebEngineProfile *>(profile);
    if (!webProfile)
        return;
    webProfile->cookieStore()->deleteAllCookies();
    webProfile->clearHttpCache();
}
