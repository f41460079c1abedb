#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <QtQml/qqmlregistration.h>
#include <exception>

class SiteProfile;
class StatusLine;
Q_MOC_INCLUDE("site_login/SiteProfile.h")

// One opening of the Site Login sheet: the browser's address field, the information box and the
// actions of its buttons. The view forwards its web view's navigation events here and loads what
// loadRequested() asks for. Nothing of it outlives the sheet; the sign-ins stay in SiteProfile.
class SiteLogin : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by HomePage::openSiteLogin")
    Q_PROPERTY(QUrl startUrl READ startUrl CONSTANT)
    Q_PROPERTY(SiteProfile *profile READ profile CONSTANT)
    Q_PROPERTY(QString addressText READ addressText WRITE setAddressText NOTIFY addressTextChanged)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentUrlChanged)
    Q_PROPERTY(QString infoText READ infoText NOTIFY infoTextChanged)
    Q_PROPERTY(bool pageLoading READ pageLoading NOTIFY pageLoadingChanged)
public:
    // start: the address the web view opens with.
    SiteLogin(const QString &start, SiteProfile *profile, StatusLine *status,
              QObject *parent = nullptr);

    QUrl startUrl() const { return m_startUrl; }
    SiteProfile *profile() const { return m_profile; }
    QString addressText() const { return m_addressText; }
    void setAddressText(const QString &text);
    QString currentUrl() const { return m_currentUrl; }
    QString infoText() const { return m_infoText; }
    bool pageLoading() const { return m_pageLoading; }

    // The web view's navigation events.
    Q_INVOKABLE void pageStarted(const QUrl &url);
    Q_INVOKABLE void pageFinished(const QUrl &url);
    Q_INVOKABLE void pageFailed(int code, const QString &description);

    // The Open button and the address field's Enter: loads the typed address, with "https://"
    // in front unless it starts with "http://" or "https://". Blank or unparsable text loads
    // nothing.
    Q_INVOKABLE void openTypedAddress(const QString &text);
    // The Done button: exports the sign-ins, closes the sheet and says so in the status line
    // (or why the sign-ins could not be written, in the file system's words).
    Q_INVOKABLE void finish();
    // The confirmed "Forget sign-ins": clears the browser's sign-ins and closes the sheet.
    Q_INVOKABLE void forgetSignIns();
    // The sheet has closed, whichever way.
    Q_INVOKABLE void sheetClosed();

signals:
    void addressTextChanged();
    void currentUrlChanged();
    void infoTextChanged();
    void pageLoadingChanged();
    // The web view is to load this address.
    void loadRequested(const QUrl &url);
    // The sheet is to close.
    void closeRequested();
    // The sheet has closed; this opening is over.
    void closed();

private:
    void showAddress(const QUrl &url);
    void showFailure(const std::exception_ptr &error);
    void setInfo(const QString &text, bool loading);
    void close();

    QUrl m_startUrl;
    SiteProfile *m_profile;
    StatusLine *m_status;
    QString m_addressText;
    QString m_currentUrl;
    QString m_infoText;
    bool m_pageLoading = true;
    bool m_shown = true;
    bool m_ended = false;
};
