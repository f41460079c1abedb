/*
 * Fetches release files over HTTP within limits on silence, average rate and size, and runs a
 * downloaded program with "--version". Every request goes through get, which refuses less safe
 * redirects, sets the transfer timeout and attaches a PaceWatch; fetchSmall and fetchToFile then
 * await the reply's end and call checkTransfer, which turns a transport error or the PaceWatch
 * mark into a Failure and leaves HTTP status errors to the caller. Each reply is held by a
 * ReplyGuard, so it is released on every path out of a coroutine, including a throw. The
 * ReleaseFiles helpers hash, rename and mark executable the files these downloads produce.
 */
#include "engine/ReleaseFetcher.h"

#include "base/FormatSize.h"
#include "engine/CappedBody.h"
#include "engine/ProcessRunner.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

using ReplyGuard = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)>;

ReplyGuard guarded(QNetworkReply *reply) {
    // deleteLater defers the deletion to the event loop rather than destroying the reply at once,
    // while a signal of that reply may still be in delivery.
    return ReplyGuard(reply, [](QNetworkReply *r) { r->deleteLater(); });
}

// HTTP answers that Qt reports as errors of their own; their status code is that of the last
// hop. Any other error (connection, name resolution, TLS, redirect policy, time limit) happened
// on the way, and the status code, if any, is a stale one of an earlier hop.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    // This relies on the order of Qt's enum: content errors (201–299), protocol errors (301–399)
    // and server errors (401–499) lie in one range, and the three protocol errors are cut out. A
    // 404 gives ContentNotFoundError (203), which passes; ConnectionRefusedError (1) does not.
    return error >= QNetworkReply::ContentAccessDenied &&
           error <= QNetworkReply::UnknownServerError &&
           error != QNetworkReply::ProtocolUnknownError &&
           error != QNetworkReply::ProtocolFailure &&
           error != QNetworkReply::ProtocolInvalidOperationError;
}

// Marks a reply that a PaceWatch gave up on.
const char *const kTooSlowProperty = "vidlarkTooSlow";

// Aborts a reply whose body comes in slower than the least average rate once the grace period
// has passed, checked every second and as the body comes. Lives as a child of the reply.
class PaceWatch : public QObject {
public:
    // Parented to the reply, so it is deleted with it.
    PaceWatch(QNetworkReply *reply, qint64 minRate, std::chrono::milliseconds grace)
        : QObject(reply)
        , m_reply(reply)
        , m_minRate(minRate)
        , m_grace(grace.count()) {
        m_clock.start();
        // The first argument of downloadProgress is the running total, not a chunk size, so
        // m_received always holds all bytes so far.
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
            m_received = received;
            check();
        });
        connect(&m_timer, &QTimer::timeout, this, &PaceWatch::check);
        // After the reply ends, the timer no longer fires checks.
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        // The one-second tick catches a server that has stopped sending, which would otherwise
        // raise no downloadProgress to check on.
        m_timer.start(1000);
    }

private:
    void check() {
        const qint64 elapsed = m_clock.elapsed();
        // This compares the average without dividing: bytes × 1000 against rate × milliseconds.
        // With minRate 4096 and 60000 ms elapsed, at least 245,760 bytes must have come. Elapsed
        // time counts from the request, so the grace period is part of the average.
        if (m_reply->isFinished() || elapsed < m_grace || m_received * 1000 >= m_minRate * elapsed)
            return;
        m_timer.stop();
        // The mark is set before abort, so it is already in place when the aborted reply finishes
        // and checkTransfer reads it.
        m_reply->setProperty(kTooSlowProperty, true);
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    qint64 m_minRate;
    qint64 m_grace;
    qint64 m_received = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace

namespace ReleaseFiles {

Failure plainFailure(const QString &message, FailureKind kind) {
    Failure failure(message, kind);
    failure.plain();
    return failure;
}

Failure fileFailure(const QString &reason, const QString &path) {
    return plainFailure(reason + QStringLiteral(", path = '") + path + u'\'',
                        FailureKind::FileSystem);
}

QByteArray fileDigest(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole file; a failing open or read gives an empty result, not a partial
    // digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

bool renameFile(const QString &from, const QString &to) {
    // QFile::rename refuses an existing target, std::rename replaces it; on POSIX systems it does
    // so in one step and sets errno when it fails.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString systemError() {
    // Valid only straight after the failing call, before anything else can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool markExecutable(const QString &path) {
    // Adds the execute bits to the permissions the file already has.
    return QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                           QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

} // namespace ReleaseFiles

using ReleaseFiles::fileFailure;
using ReleaseFiles::plainFailure;

// The fetcher is no QObject, so the network manager is owned and deleted by `owner`, not by the
// fetcher.
ReleaseFetcher::ReleaseFetcher(QObject *owner, InstallerWording wording)
    : m_network(new QNetworkAccessManager(owner))
    , m_wording(std::move(wording)) {}

// For instance, a download answered with status 404 gives "JavaScript runtime update failed
// (404)".
Failure ReleaseFetcher::updateFailure(const QString &reason) const {
    //: %1 names the failed update, such as "Engine update failed"; %2 is the reason.
    return plainFailure(QCoreApplication::translate("ReleaseFetcher", "%1 (%2)")
                            .arg(m_wording.updateFailed, reason));
}

QString ReleaseFetcher::silenceText() const {
    // 30000 ms gives "30 seconds", 1000 ms "1 second", 2500 ms "2.5 seconds".
    const double value = double(m_limits.silence.count()) / 1000.0;
    //: A time: %1 is a number of seconds, such as 1 or 2.5.
    return (value == 1.0 ? QCoreApplication::translate("ReleaseFetcher", "%1 second")
                         : QCoreApplication::translate("ReleaseFetcher", "%1 seconds"))
        .arg(QString::number(value));
}

void ReleaseFetcher::checkTransfer(const QNetworkReply *reply, const QString &url) const {
    const QNetworkReply::NetworkError error = reply->error();
    // Checked before OperationCanceledError because a PaceWatch abort also ends the reply with
    // that error; in the other order a slow server would be reported as a silent one.
    if (reply->property(kTooSlowProperty).toBool())
        //: %1 is an address, %2 a size such as "10.0 KB".
        throw updateFailure(
            QCoreApplication::translate("ReleaseFetcher", "%1 sent less than %2 a second")
                .arg(url, formatSize(m_limits.minRate)));
    // The transfer timeout that get sets ends a reply with OperationCanceledError. fetchToFile
    // throws its own size and write aborts before calling here.
    if (error == QNetworkReply::OperationCanceledError)
        //: %1 is an address, %2 a time such as "30 seconds".
        throw updateFailure(QCoreApplication::translate("ReleaseFetcher", "no data from %1 for %2")
                                .arg(url, silenceText()));
    if (error == QNetworkReply::InsecureRedirectError)
        throw updateFailure(
            QCoreApplication::translate("ReleaseFetcher",
                                        "%1 redirected to an insecure address, which was refused")
                .arg(url));
    if (error == QNetworkReply::TooManyRedirectsError)
        throw updateFailure(
            QCoreApplication::translate("ReleaseFetcher", "%1 redirected too many times").arg(url));
    // Errors that carry an HTTP status pass; the caller reads the status and decides.
    if (error != QNetworkReply::NoError && !isHttpStatusError(error))
        throw plainFailure(reply->errorString() + QStringLiteral(", uri=") + url,
                           FailureKind::Client);
}

// NoLessSafeRedirectPolicy follows redirects but refuses a step from https to http, which ends as
// InsecureRedirectError. The timeout is in milliseconds, and the PaceWatch is owned by the reply.
QNetworkReply *ReleaseFetcher::get(const QString &url) const {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(m_limits.silence.count()));
    QNetworkReply *reply = m_network->get(request);
    new PaceWatch(reply, m_limits.minRate, m_limits.rateGrace);
    return reply;
}

QCoro::Task<QByteArray> ReleaseFetcher::fetchSmall(QString url, int *status) {
    QNetworkReply *reply = get(url);
    const ReplyGuard guard = guarded(reply);

    // Made before the await so it collects the body while it arrives.
    CappedBody body(reply, m_limits.maxBytes);
    co_await qCoro(reply).waitForFinished();
    QByteArray content = body.take();

    // The size comes first, so an oversized body is reported as such whatever error the reply
    // ended with.
    if (body.tooLarge())
        //: %1 is an address or what is downloaded, %2 a size.
        throw updateFailure(QCoreApplication::translate("ReleaseFetcher", "%1 is larger than %2")
                                .arg(url, formatSize(body.limit())));
    // On any throw *status is left as the caller set it.
    checkTransfer(reply, url);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return content;
}

QCoro::Task<QByteArray> ReleaseFetcher::fetchToFile(QString url, QString path) {
    QNetworkReply *reply = get(url);
    const ReplyGuard guard = guarded(reply);

    const qint64 limit = m_limits.maxBytes;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool tooLarge = false;
    QString writeError;
    // Once a limit or write has failed, every later chunk is dropped.
    auto stop = [&] { return tooLarge || !writeError.isEmpty(); };
    // Only a body with status 200 is written, so an error page never creates or fills the file.
    auto isGood = [reply] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    // Rejects a body from its Content-Length before a byte is written: with 200 MiB (209,715,200
    // bytes), a header of 300,000,000 aborts at once.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!stop() && isGood() && length.isValid() && length.toLongLong() > limit) {
            tooLarge = true;
            reply->abort();
        }
    });
    auto take = [&] {
        // An aborted reply is closed, and reading it then is skipped.
        if (!reply->isOpen())
            return;
        // Read even when it is then dropped, so the reply's buffer is drained.
        const QByteArray chunk = reply->readAll();
        if (stop() || !isGood() || chunk.isEmpty())
            return;
        received += chunk.size();
        // The header may be missing or wrong, so the real count is checked too; a chunk that
        // passes the limit is never written.
        if (received > limit) {
            tooLarge = true;
            reply->abort();
            return;
        }
        // Opened on the first good chunk only.
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        // Hashing only what was written keeps the digest that of the file.
        hash.addData(chunk);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    co_await qCoro(reply).waitForFinished();
    // Drains data that arrived after the last readyRead.
    take();

    if (!writeError.isEmpty())
        throw fileFailure(writeError, path);
    if (tooLarge)
        throw updateFailure(QCoreApplication::translate("ReleaseFetcher", "%1 is larger than %2")
                                .arg(m_wording.download, formatSize(limit)));
    checkTransfer(reply, url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw updateFailure(QString::number(status));

    // A 200 answer with an empty body never opened the file; it is made here, so an empty file
    // exists whose digest is that of nothing.
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileFailure(file.errorString(), path);
    // flush only hands Qt's buffer to the system; fsync puts the data on the disk before the
    // caller unpacks or renames it.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw fileFailure(file.errorString(), path);
    file.close();
    co_return hash.result().toHex();
}

QCoro::Task<QString> ReleaseFetcher::probe(QString program) {
    const QStringList arguments{QStringLiteral("--version")};
    // A null handle with a do-nothing deleter lets the variable be declared before the try.
    ProcessHandle process(nullptr, [](QProcess *) {});
    try {
        process = co_await startProcess(program, arguments);
    } catch (const Failure &) {
        // No co_await may appear in a handler, so the catch only returns.
        co_return QString();
    }
    const bool ended = co_await waitForExit(process.get(), m_limits.probe);
    if (!ended) {
        process->kill();
        // The killed process is awaited once more within the same limit before its handle goes
        // away; the result is ignored.
        co_await waitForExit(process.get(), m_limits.probe);
        co_return QString();
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return QString();
    const QString output = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
    // "deno 2.5.6 (…)\nv8 …" gives "deno 2.5.6 (…)"; empty output gives an empty text.
    co_return output.section(u'\n', 0, 0).trimmed();
}
