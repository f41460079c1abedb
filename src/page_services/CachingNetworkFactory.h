#pragma once

#include <QQmlNetworkAccessManagerFactory>
#include <QString>

// Network access for the QML engine (row thumbnails and other images) through a disk cache in
// the application's cache folder, so that an image scrolled out of sight and back, or seen again
// after a restart, is not fetched again. Images at an address do not change, so a cached copy is
// used whatever its age; the cache drops the oldest files beyond its size limit.
//
// The engine asks for one manager per thread that loads (the image reader has its own), so
// create() may run on any thread; the managers share the cache folder.
class CachingNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit CachingNetworkFactory(QString folder = defaultFolder(),
                                   qint64 maximumBytes = 64 * 1024 * 1024);

    QNetworkAccessManager *create(QObject *parent) override;

    // The "images" folder in the application's cache location.
    static QString defaultFolder();
    QString folder() const { return m_folder; }

private:
    const QString m_folder;
    const qint64 m_maximumBytes;
};
