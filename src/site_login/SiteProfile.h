#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class CookieExport;
class SiteWebEngine;

// The Site Login browser's own web profile, for the life of the app: cookies (session cookies
// included) and site storage kept in the support folder across restarts, and the export of its
// cookies to the file that every engine run reads its sign-ins from.
class SiteProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by HomePage")
    // The web view's profile (a WebEngineProfile).
    Q_PROPERTY(QObject *webProfile READ webProfile CONSTANT)
public:
    explicit SiteProfile(QObject *parent = nullptr);
    ~SiteProfile() override;

    // Made when first asked for, with the export of its cookies; the web engine is loaded then.
    // Null when it cannot be loaded (loadFailure() says why).
    QObject *webProfile();
    QString loadFailure() const { return m_loadFailure; }
    // Where the profile keeps its data.
    static QString storageFolder();

    // Exports the cookies now (the user tapped Done); nothing to do while the profile was never
    // used. Throws a Failure when the file cannot be written.
    void saveSignIns();
    // Deletes the profile's cookies and cache and removes the exported file at once. The
    // profile's other site storage is in use while the app runs; it is removed the next time
    // the profile is made, before anything opens it.
    void forgetSignIns();

private:
    SiteWebEngine *m_webEngine = nullptr;
    QObject *m_webProfile = nullptr;
    QString m_loadFailure;
    CookieExport *m_cookies = nullptr;
};
