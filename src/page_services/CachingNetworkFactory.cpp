/*
 * Builds the QML engine's network managers. Each GET request goes through a manager that prefers a
 * cached copy, and each manager gets its own disk cache object over the shared folder, with the
 * factory's size limit.
 */
#include "page_services/CachingNetworkFactory.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace {

class CachingNetworkAccess : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override {
        // Only GET replies are read from the cache; every other operation passes through
        // unchanged.
        if (op != GetOperation)
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        QNetworkRequest cached(request);
        // PreferCache serves a stored copy whatever its expiry and uses the network only when none
        // is stored.
        cached.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                            QNetworkRequest::PreferCache);
        return QNetworkAccessManager::createRequest(op, cached, outgoingData);
    }
};

} // namespace

CachingNetworkFactory::CachingNetworkFactory(QString folder, qint64 maximumBytes)
    : m_folder(std::move(folder))
    , m_maximumBytes(maximumBytes) {}

QString CachingNetworkFactory::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images");
}

QNetworkAccessManager *CachingNetworkFactory::create(QObject *parent) {
    auto *manager = new CachingNetworkAccess(parent);
    // The cache is a child of the manager, so it is deleted with it.
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_folder);
    cache->setMaximumCacheSize(m_maximumBytes);
    manager->setCache(cache);
    return manager;
}
