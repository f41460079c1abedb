#pragma once

#include "base/Failure.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;

// Limits on one installation; tests shorten them.
struct InstallerLimits {
    // A request that receives nothing for this long is given up.
    std::chrono::milliseconds silence{30000};
    // A request whose body comes in at less than minRate bytes a second on average, counted
    // from the request once rateGrace has passed, is given up: a server that sends a byte now
    // and then never falls silent, but would hold an installation for ever.
    qint64 minRate = 4096;
    std::chrono::milliseconds rateGrace{60000};
    // No release file (nor a program unpacked from one) may be larger than this.
    qint64 maxBytes = 200LL * 1024 * 1024;
    // The new program must answer "--version" within this time.
    std::chrono::milliseconds probe{30000};
};

// The words an installer's failures start with, naming what it installs.
struct InstallerWording {
    // "Engine update failed": followed by the reason in brackets.
    QString updateFailed;
    // "the engine download": the subject of "... is larger than ...".
    QString download;
};

// What the program installers share: fetching release files within the time and size limits,
// and running a downloaded program with "--version". Every failure is a plain one whose text
// starts with the installer's own words, except a connection that failed on the way
// (FailureKind::Client) and the disk refusing a write (FailureKind::FileSystem).
class ReleaseFetcher {
public:
    // The network access lives as a child of `owner`.
    ReleaseFetcher(QObject *owner, InstallerWording wording);

    QNetworkAccessManager *network() const { return m_network; }
    const InstallerLimits &limits() const { return m_limits; }
    void setLimits(const InstallerLimits &limits) { m_limits = limits; }

    // "<updateFailed> (<reason>)".
    Failure updateFailure(const QString &reason) const;

    // A small file (checksum list, signature) in memory, with its HTTP status in *status.
    QCoro::Task<QByteArray> fetchSmall(QString url, int *status);
    // Streams a file to `path` (created only once the answer is good), checks the size limit on
    // the way, flushes it to the disk and returns its SHA-256 in hex. Fails on any status but
    // 200.
    QCoro::Task<QByteArray> fetchToFile(QString url, QString path);
    // Runs a program with "--version" and returns the first line it printed, or an empty text
    // when it does not start, fails, prints nothing or does not end within the probe limit.
    QCoro::Task<QString> probe(QString program);
    // The text of the time limit: "30 seconds".
    QString silenceText() const;
    // Throws for a reply that failed on the way (time limit, too slow, redirect policy,
    // connection) rather than with an HTTP status.
    void checkTransfer(const QNetworkReply *reply, const QString &url) const;

private:
    // A GET within the limits: silence, and the least average rate (the reply is aborted and
    // marked when it comes in slower; checkTransfer reports it).
    QNetworkReply *get(const QString &url) const;

    QNetworkAccessManager *m_network;
    InstallerWording m_wording;
    InstallerLimits m_limits;
};

// Helpers for putting a downloaded program in place.
namespace ReleaseFiles {

// A failure whose text is shown to the user as it is.
Failure plainFailure(const QString &message, FailureKind kind = FailureKind::Exception);
// "<reason>, path = '<path>'", of the file system.
Failure fileFailure(const QString &reason, const QString &path);
// SHA-256 of a file in hex; empty when it cannot be read.
QByteArray fileDigest(const QString &path);
// Renames in one step, replacing `to`; false with errno set when it fails.
bool renameFile(const QString &from, const QString &to);
// The text of errno.
QString systemError();
// Lets everybody run the file.
bool markExecutable(const QString &path);

} // namespace ReleaseFiles
