#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

class QNetworkAccessManager;
class QUrl;

// Time limits of one expansion attempt: each covers the request, its redirects and the last
// response head, not the reading of the body.
struct ShortLinkLimits {
    std::chrono::milliseconds head{10'000};
    std::chrono::milliseconds get{12'000};
};

bool isShortLinkHost(const QUrl &uri);

// The address a short link leads to, or the link unchanged; never fails for network reasons.
QCoro::Task<QString> expandShortLink(QNetworkAccessManager *client, QString link,
                                     ShortLinkLimits limits = {});

// One address per link found in the text, in order: short links expanded, others unchanged.
QCoro::Task<QStringList> expandShortLinks(QString text, ShortLinkLimits limits = {});

// True when the link belongs to the remotely switchable platform family.
bool isFamilyLink(const QString &text);
