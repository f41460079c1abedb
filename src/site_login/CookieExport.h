#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// Keeps the Site Login browser's cookies in memory as its cookie store reports them, and exports
// them to one cookie file for the engine: a short while after they last changed, and at once
// when asked (the user tapped Done). With no cookie left, the file is removed instead.
class CookieExport : public QObject {
    Q_OBJECT
public:
    explicit CookieExport(QString file,
                          std::chrono::milliseconds settleTime = std::chrono::milliseconds(500),
                          QObject *parent = nullptr);

    const QString &file() const { return m_file; }
    qsizetype cookieCount() const { return m_cookies.size(); }

    // Exports now; a pending export is dropped. Throws a Failure when the file cannot be written.
    void exportNow();
    // Drops every cookie held and removes the file (the store's cookies are deleted apart).
    void forget();

    // What the store reports: a cookie added (or one it held already), or one dropped.
    void add(const QNetworkCookie &cookie);
    void remove(const QNetworkCookie &cookie);

private:
    void exportLater();
    void exportSettled();

    QString m_file;
    QList<QNetworkCookie> m_cookies;
    QTimer m_settle;
};
