#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>

class QNetworkAccessManager;

// Installs the engine program: fetches the release asset named by the settings, checks it
// against the release's SHA2-256SUMS list, writes it beside the target as "<target>.download"
// and renames it over the target, so that a run started at any moment finds either the old or
// the new program, whole. One installation runs at a time; a caller that asks while one is
// under way waits for it and shares its outcome.
class EngineInstaller : public QObject {
    Q_OBJECT
public:
    explicit EngineInstaller(QObject *parent = nullptr);

    // Installs into `target`, whose folder must exist. Throws a Failure naming the reason; the
    // program in place, if any, is then left as it was.
    QCoro::Task<> install(QString target);

signals:
    // "Updating engine..." when an installation starts, "Engine updated" when it succeeds.
    void message(const QString &text);
    // An installation has ended, with or without success.
    void finished();

private:
    QCoro::Task<> fetchVerifyAndSwap(QString target);
    QCoro::Task<QByteArray> httpGet(QString url, int *status);

    QNetworkAccessManager *m_network = nullptr;
    bool m_installing = false;
    std::exception_ptr m_lastError;
};
