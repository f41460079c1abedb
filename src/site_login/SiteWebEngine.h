#pragma once

#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QtPlugin>

#include <functional>

// The web engine behind the Site Login browser. It is large and makes the app start slower, so
// it lives in a plugin library of its own (vidlark_site_web, beside the app in lib/vidlark),
// loaded the first time the browser is opened: a session that never signs in never loads it.
class SiteWebEngine {
public:
    using CookieChange = std::function<void(const QNetworkCookie &)>;

    virtual ~SiteWebEngine() = default;

    // A web profile for the browser's view, kept in folder across restarts, session cookies
    // included. Every cookie its store holds is reported to added (those it held already
    // first), and every one it drops to removed.
    virtual QObject *makeProfile(const QString &folder, CookieChange added, CookieChange removed,
                                 QObject *parent) = 0;
    // Deletes every cookie of a profile made here, and its HTTP cache.
    virtual void clearCookiesAndCache(QObject *profile) = 0;

    // Readies the application for a web engine loaded later: call before the application
    // object is made (windows then share their OpenGL resources with the web views).
    static void prepareApplication();
    // The plugin, loaded on the first call that can; null when it cannot be loaded, with the
    // reason in *why.
    static SiteWebEngine *load(QString *why = nullptr);
};

#define VidlarkSiteWebEngine_iid "app.vidlark.SiteWebEngine/1"
Q_DECLARE_INTERFACE(SiteWebEngine, VidlarkSiteWebEngine_iid)
