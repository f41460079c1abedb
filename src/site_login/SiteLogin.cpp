#include "site_login/SiteLogin.h"

#include "base/Failure.h"
#include "page_services/StatusLine.h"
#include "site_login/SiteProfile.h"

SiteLogin::SiteLogin(const QString &start, SiteProfile *profile, StatusLine *status,
                     QObject *parent)
    : QObject(parent)
    , m_startUrl(start)
    , m_profile(profile)
    , m_status(status)
    , m_addressText(start)
    , m_currentUrl(start)
    , m_infoText(tr("If a link needs login or says private, sign in here, play/open the video "
                    "once, then tap Done.")) {}

void SiteLogin::setAddressText(const QString &text) {
    if (m_addressText == text)
        return;
    m_addressText = text;
    emit addressTextChanged();
}

void SiteLogin::showAddress(const QUrl &url) {
    const QString address = url.toString();
    setAddressText(address);
    if (m_currentUrl != address) {
        m_currentUrl = address;
        emit currentUrlChanged();
    }
}

void SiteLogin::setInfo(const QString &text, bool loading) {
    if (m_infoText != text) {
        m_infoText = text;
        emit infoTextChanged();
    }
    if (m_pageLoading != loading) {
        m_pageLoading = loading;
        emit pageLoadingChanged();
    }
}

void SiteLogin::pageStarted(const QUrl &url) {
    showAddress(url);
    //: %1 is the address of the page that is loading.
    setInfo(tr("Loading %1").arg(url.toString()), true);
}

void SiteLogin::pageFinished(const QUrl &url) {
    showAddress(url);
    setInfo(tr("Loaded. Sign in if needed, open the video once, then tap Done."), false);
}

namespace {

// What a failed page load means, in plain words, by the browser engine's network error code.
QString loadFailureWords(int code) {
    switch (code) {
    case -105: // NAME_NOT_RESOLVED
    case -137: // NAME_RESOLUTION_FAILED
        return SiteLogin::tr("The site's address could not be found");
    case -106: // INTERNET_DISCONNECTED
        return SiteLogin::tr("There is no internet connection");
    case -102: // CONNECTION_REFUSED
        return SiteLogin::tr("The site refused the connection");
    case -7:   // TIMED_OUT
    case -118: // CONNECTION_TIMED_OUT
        return SiteLogin::tr("The site did not answer in time");
    case -101: // CONNECTION_RESET
    case -100: // CONNECTION_CLOSED
    case -109: // ADDRESS_UNREACHABLE
        return SiteLogin::tr("The site could not be reached");
    default:
        // The certificate errors: -200 to -299.
        if (code <= -200 && code > -300)
            return SiteLogin::tr("The site's security certificate is not valid");
        return SiteLogin::tr("The page could not be loaded");
    }
}

} // namespace

void SiteLogin::pageFailed(int code, const QString &description) {
    //: %1 says in plain words why the page did not load; %2 and %3 are the browser's own error
    //: code and text.
    setInfo(tr("%1 (WebView error %2: %3)")
                .arg(loadFailureWords(code), QString::number(code), description),
            false);
}

void SiteLogin::openTypedAddress(const QString &text) {
    QString address = text.trimmed();
    if (address.isEmpty())
        return;
    // A host name may start with "http" too ("httpbin.org"): only the scheme counts.
    if (!address.startsWith(u"http://", Qt::CaseInsensitive) &&
        !address.startsWith(u"https://", Qt::CaseInsensitive))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    emit loadRequested(url);
}

void SiteLogin::close() {
    m_shown = false;
    emit closeRequested();
}

void SiteLogin::finish() {
    if (!m_shown)
        return;
    const QString address = m_currentUrl;
    close();
    try {
        m_profile->saveSignIns();
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    //: %1 is the site's address.
    m_status->show(tr("Site session saved for %1. Analyze or download again.").arg(address));
}

void SiteLogin::forgetSignIns() {
    if (!m_shown)
        return;
    close();
    try {
        m_profile->forgetSignIns();
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    m_status->show(tr("Site sessions cleared"));
}

void SiteLogin::showFailure(const std::exception_ptr &error) {
    // A file that cannot be written is told in the file system's words. Read as a site's
    // answer, the path of the cookie file would send the user to sign in with a browser.
    if (isPlainFailure(error))
        m_status->show(errorText(error));
    else
        m_status->showError(errorText(error));
}

void SiteLogin::sheetClosed() {
    if (m_ended)
        return;
    m_shown = false;
    m_ended = true;
    emit closed();
}
