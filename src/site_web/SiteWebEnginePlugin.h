#pragma once

#include "site_login/SiteWebEngine.h"

#include <QObject>

// Site Login's web engine: Qt WebEngine's profiles for the browser view, with their cookie
// stores reported to the app.
class SiteWebEnginePlugin : public QObject, public SiteWebEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VidlarkSiteWebEngine_iid)
    Q_INTERFACES(SiteWebEngine)
public:
    QObject *makeProfile(const QString &folder, CookieChange added, CookieChange removed,
                         QObject *parent) override;
    void clearCookiesAndCache(QObject *profile) override;
};
