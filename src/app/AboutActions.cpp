/*
 * Backs the About page: the version comes from the application object and the developer name from
 * the settings. The two actions open outside links on the desktop and report a link that does not
 * open in the status line given at construction. contactUrl builds an https share link on the
 * configured share host, with the contact address in the url item and a fixed text item.
 */
#include "app/AboutActions.h"

#include "base/Settings.h"
#include "page_services/StatusLine.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QUrlQuery>

AboutActions::AboutActions(StatusLine *status, QObject *parent)
    : QObject(parent)
    , m_status(status) {}

QString AboutActions::version() const {
    return QCoreApplication::applicationVersion();
}

QString AboutActions::developerName() const {
    return Settings::developerName();
}

QString AboutActions::contactUrl() const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Settings::shareHost());
    url.setPath(QStringLiteral("/share/url"));
    QUrlQuery query;
    // The contact address is percent-encoded first, so that its own separators stay inside the url
    // item.
    query.addQueryItem(QStringLiteral("url"),
                       QString::fromUtf8(QUrl::toPercentEncoding(Settings::developerContactUrl())));
    query.addQueryItem(QStringLiteral("text"), QStringLiteral("Vidlark"));
    url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

void AboutActions::openPrivacyPolicy() {
    if (!QDesktopServices::openUrl(QUrl(Settings::privacyPolicyUrl())))
        m_status->show(tr("Could not open Privacy and Policy."), StatusLine::Kind::Problem);
}

void AboutActions::contactDeveloper() {
    if (!QDesktopServices::openUrl(QUrl(contactUrl(), QUrl::StrictMode)))
        m_status->show(tr("Could not open Telegram contact link."), StatusLine::Kind::Problem);
}
