/*
 * Made on first use as a child of the application object; if that manager is deleted, the QPointer
 * turns null and the next call makes a new one.
 */
#include "page_services/SharedNetwork.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

QNetworkAccessManager *sharedNetworkAccess() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        Q_ASSERT(QCoreApplication::instance());
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    }
    return manager;
}
