#pragma once

#include "base/Settings.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class CappedBody;
class QNetworkAccessManager;
class QNetworkReply;

// Follows the remote download switch, the document app_settings/download_controls of the
// project's default document database. The database's REST interface has no push channel, so
// the watcher reads the document at start() and then again after each poll interval, and
// reports a snapshot only when the document's fields differ from the last one reported (a
// change of its metadata alone is not one). A failed read is reported as an error, and the
// polling goes on. The document is a few hundred bytes: an answer larger than kMaxBodyBytes is
// not read but counts as a failed one, as does a redirect to another host (one to the same
// host is followed). Nothing is read once the watcher is gone.
class DownloadControlsWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultPollInterval{30'000};
    static constexpr std::chrono::milliseconds kDefaultTimeout{15'000};
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;

    DownloadControlsWatcher(QNetworkAccessManager *network, Settings::CloudOptions project,
                            QString baseUrl, QObject *parent = nullptr);
    ~DownloadControlsWatcher() override;

    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    // How long one read may take before it counts as failed.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void start();

    // The document's address, with the project's API key as its query.
    QUrl documentUrl() const;
    // The switch's value in a snapshot's fields: the boolean field googleDownloadsEnabled, true
    // when it is missing, null or of another type.
    static bool familyDownloadsEnabled(const QJsonObject &fields);

signals:
    // The document's fields by name, each a typed value as the interface sends it
    // ({"booleanValue": false}); empty when the document does not exist.
    void snapshot(const QJsonObject &fields, bool exists);
    // A read failed; the reason never carries the API key.
    void failed(const QString &reason);

private:
    void poll();
    void onRedirected(const QUrl &target);
    void onFinished();
    void deliver(const QJsonObject &fields, bool exists);
    void fail(const QString &reason);

    QNetworkAccessManager *m_network;
    Settings::CloudOptions m_project;
    QString m_baseUrl;
    std::chrono::milliseconds m_pollInterval = kDefaultPollInterval;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<CappedBody> m_body;
    // The host a redirect of the current read led to and that was refused; empty when none.
    QString m_refusedHost;
    // The last snapshot reported: exists, fields. None before the first one and after an error.
    std::optional<std::pair<bool, QJsonObject>> m_last;
};
