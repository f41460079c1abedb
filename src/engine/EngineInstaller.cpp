#include "engine/EngineInstaller.h"

#include "base/Failure.h"
#include "base/Settings.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

QString verificationFailure(const QString &reason) {
    return QStringLiteral("The engine download could not be verified (") + reason + u')';
}

// Finds the digest for one file name in a SHA2-256SUMS list ("<hex>  <name>" per line).
QByteArray expectedDigest(const QByteArray &list, const QString &assetName) {
    const QByteArray name = assetName.toUtf8();
    for (const QByteArray &rawLine : list.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        QByteArray file = line.mid(space).trimmed();
        if (file.startsWith('*'))
            file.remove(0, 1);
        if (file == name)
            return line.left(space).toLower();
    }
    return {};
}

// Writes the program file whole and to the disk, executable for everyone who may read it.
void writeProgram(const QString &path, const QByteArray &body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size() ||
        !file.flush() || ::fsync(file.handle()) != 0 ||
        !file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                             QFileDevice::ExeOther))
        throw Failure(file.errorString() + QStringLiteral(", path = '") + path + u'\'',
                      QStringLiteral("FileSystemException"));
}

} // namespace

EngineInstaller::EngineInstaller(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this)) {}

QCoro::Task<> EngineInstaller::install(QString target) {
    if (m_installing) {
        co_await qCoro(this, &EngineInstaller::finished);
        if (m_lastError)
            std::rethrow_exception(m_lastError);
        co_return;
    }
    m_installing = true;
    std::exception_ptr error;
    try {
        co_await fetchVerifyAndSwap(target);
    } catch (...) {
        error = std::current_exception();
    }
    m_installing = false;
    m_lastError = error;
    emit finished();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> EngineInstaller::fetchVerifyAndSwap(QString target) {
    emit message(QStringLiteral("Updating engine..."));

    int status = 0;
    const QByteArray body = co_await httpGet(Settings::engineReleaseUrl(), &status);
    if (status != 200)
        throw Failure(QStringLiteral("Engine update failed (") + QString::number(status) + u')');

    int listStatus = 0;
    QByteArray list;
    try {
        list = co_await httpGet(Settings::engineChecksumsUrl(), &listStatus);
    } catch (const Failure &failure) {
        throw Failure(verificationFailure(failure.message()));
    }
    if (listStatus != 200)
        throw Failure(verificationFailure(QStringLiteral("checksum list unavailable, status ") +
                                          QString::number(listStatus)));
    const QByteArray expected = expectedDigest(list, Settings::engineAssetName());
    if (expected.isEmpty())
        throw Failure(verificationFailure(QStringLiteral("no checksum listed for ") +
                                          Settings::engineAssetName()));
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != expected)
        throw Failure(verificationFailure(QStringLiteral("checksum mismatch")));

    const QString temporary = target + QStringLiteral(".download");
    writeProgram(temporary, body);
    if (std::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(target).constData()) != 0)
        throw Failure(QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(", path = '") +
                          target + u'\'',
                      QStringLiteral("FileSystemException"));
    emit message(QStringLiteral("Engine updated"));
}

QCoro::Task<QByteArray> EngineInstaller::httpGet(QString url, int *status) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply).waitForFinished();
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        throw Failure(reply->errorString() + QStringLiteral(", uri=") + url,
                      QStringLiteral("ClientException"));
    *status = code.toInt();
    if (*status == 200 && reply->error() != QNetworkReply::NoError) {
        // A body cut short after a good status.
        throw Failure(reply->errorString() + QStringLiteral(", uri=") + url,
                      QStringLiteral("ClientException"));
    }
    co_return reply->readAll();
}
