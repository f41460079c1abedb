#include "engine/EngineInstaller.h"

#include "base/Failure.h"
#include "base/FormatSize.h"
#include "base/Settings.h"
#include "engine/ProcessRunner.h"

#include <QCoroNetworkReply>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QUrl>

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// The release key of the engine's project, built into the app, and its fingerprint.
const QString kReleaseKeyResource = QStringLiteral(":/keys/yt-dlp-release-signing-key.asc");
const QByteArray kReleaseKeyFingerprint = "AC0CBBE6848D6A873464AF4E57CF65933B5A7581";

Failure plainFailure(const QString &message, FailureKind kind = FailureKind::Exception) {
    Failure failure(message, kind);
    failure.plain();
    return failure;
}

Failure updateFailure(const QString &reason) {
    return plainFailure(QStringLiteral("Engine update failed (") + reason + u')');
}

Failure verificationFailure(const QString &reason) {
    return plainFailure(QStringLiteral("The engine download could not be verified (") + reason +
                        u')');
}

Failure fileFailure(const QString &reason, const QString &path) {
    return plainFailure(reason + QStringLiteral(", path = '") + path + u'\'',
                        FailureKind::FileSystem);
}

QString seconds(std::chrono::milliseconds limit) {
    const double value = double(limit.count()) / 1000.0;
    return QString::number(value) +
           (value == 1.0 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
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
        const QByteArray digest = line.left(space).toLower();
        if (file == name && digest.size() == 64)
            return digest;
    }
    return {};
}

QByteArray fileDigest(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

bool renameFile(const QString &from, const QString &to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// HTTP answers that Qt reports as errors of their own; their status code is that of the last
// hop. Any other error (connection, name resolution, TLS, redirect policy, time limit) happened
// on the way, and the status code, if any, is a stale one of an earlier hop.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    return error >= QNetworkReply::ContentAccessDenied &&
           error <= QNetworkReply::UnknownServerError &&
           error != QNetworkReply::ProtocolUnknownError &&
           error != QNetworkReply::ProtocolFailure &&
           error != QNetworkReply::ProtocolInvalidOperationError;
}

QString fingerprintOf(rnp_key_handle_t key, bool primary) {
    char *text = nullptr;
    const rnp_result_t result =
        primary ? rnp_key_get_primary_fprint(key, &text) : rnp_key_get_fprint(key, &text);
    if (result != RNP_SUCCESS || !text)
        return {};
    const QString fingerprint = QString::fromLatin1(text).toUpper();
    rnp_buffer_destroy(text);
    return fingerprint;
}

// The fingerprint of the first primary key the key ring holds.
QString firstPrimaryKey(rnp_ffi_t ffi) {
    rnp_identifier_iterator_t it = nullptr;
    if (rnp_identifier_iterator_create(ffi, &it, "fingerprint") != RNP_SUCCESS)
        return {};
    const auto done = qScopeGuard([it] { rnp_identifier_iterator_destroy(it); });
    const char *identifier = nullptr;
    while (rnp_identifier_iterator_next(it, &identifier) == RNP_SUCCESS && identifier) {
        rnp_key_handle_t key = nullptr;
        if (rnp_locate_key(ffi, "fingerprint", identifier, &key) != RNP_SUCCESS || !key)
            continue;
        bool primary = false;
        rnp_key_is_primary(key, &primary);
        rnp_key_handle_destroy(key);
        if (primary)
            return QString::fromLatin1(identifier).toUpper();
    }
    return {};
}

} // namespace

QString checkReleaseSignature(const QByteArray &data, const QByteArray &signature) {
    QString keyFile = Settings::engineSigningKeyFile();
    QString pinned;
    if (keyFile.isEmpty()) {
        keyFile = kReleaseKeyResource;
        pinned = QString::fromLatin1(kReleaseKeyFingerprint);
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the signing key cannot be read from ") + keyFile;
    const QByteArray keyText = file.readAll();

    rnp_ffi_t ffi = nullptr;
    if (rnp_ffi_create(&ffi, "GPG", "GPG") != RNP_SUCCESS)
        return QStringLiteral("the signature checker cannot start");
    const auto freeFfi = qScopeGuard([ffi] { rnp_ffi_destroy(ffi); });

    rnp_input_t keys = nullptr;
    rnp_input_from_memory(&keys, reinterpret_cast<const uint8_t *>(keyText.constData()),
                          size_t(keyText.size()), false);
    const rnp_result_t imported = rnp_import_keys(ffi, keys, RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr);
    rnp_input_destroy(keys);
    if (imported != RNP_SUCCESS)
        return QStringLiteral("the signing key in ") + keyFile + QStringLiteral(" is not valid");
    if (pinned.isEmpty())
        pinned = firstPrimaryKey(ffi);
    if (pinned.isEmpty())
        return QStringLiteral("the signing key in ") + keyFile +
               QStringLiteral(" holds no public key");

    rnp_input_t input = nullptr;
    rnp_input_t sigInput = nullptr;
    rnp_input_from_memory(&input, reinterpret_cast<const uint8_t *>(data.constData()),
                          size_t(data.size()), false);
    rnp_input_from_memory(&sigInput, reinterpret_cast<const uint8_t *>(signature.constData()),
                          size_t(signature.size()), false);
    rnp_op_verify_t verify = nullptr;
    const auto freeVerify = qScopeGuard([&] {
        if (verify)
            rnp_op_verify_destroy(verify);
        rnp_input_destroy(input);
        rnp_input_destroy(sigInput);
    });
    if (rnp_op_verify_detached_create(&verify, ffi, input, sigInput) != RNP_SUCCESS)
        return QStringLiteral("the signature cannot be checked");
    rnp_op_verify_execute(verify); // the outcome of each signature is read below

    size_t count = 0;
    rnp_op_verify_get_signature_count(verify, &count);
    bool good = false;
    bool otherKey = false;
    for (size_t i = 0; i < count; ++i) {
        rnp_op_verify_signature_t sig = nullptr;
        if (rnp_op_verify_get_signature_at(verify, i, &sig) != RNP_SUCCESS)
            continue;
        rnp_key_handle_t key = nullptr;
        if (rnp_op_verify_signature_get_key(sig, &key) != RNP_SUCCESS || !key) {
            otherKey = true;
            continue;
        }
        const bool pinnedKey =
            fingerprintOf(key, false) == pinned || fingerprintOf(key, true) == pinned;
        rnp_key_handle_destroy(key);
        if (!pinnedKey)
            otherKey = true;
        else if (rnp_op_verify_signature_get_status(sig) == RNP_SUCCESS)
            good = true;
    }
    if (good)
        return {};
    if (count == 0)
        return QStringLiteral("the signature file holds no valid signature");
    if (otherKey)
        return QStringLiteral("the checksum list was signed by an unknown key, not the engine's "
                              "release key");
    return QStringLiteral("the signature does not match the checksum list");
}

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

    const QString folder = co_await resolveRelease();
    const QString asset = Settings::engineAssetName();

    int status = 0;
    const QByteArray list = co_await fetchSmall(folder + QStringLiteral("SHA2-256SUMS"), &status);
    if (status != 200)
        throw verificationFailure(QStringLiteral("the release has no checksum list, status ") +
                                  QString::number(status));
    const QByteArray signature =
        co_await fetchSmall(folder + QStringLiteral("SHA2-256SUMS.sig"), &status);
    if (status != 200)
        throw verificationFailure(
            QStringLiteral("the release's checksum list is not signed, status ") +
            QString::number(status));
    const QString signatureProblem = checkReleaseSignature(list, signature);
    if (!signatureProblem.isEmpty())
        throw verificationFailure(signatureProblem);
    const QByteArray expected = expectedDigest(list, asset);
    if (expected.isEmpty())
        throw verificationFailure(QStringLiteral("no checksum listed for ") + asset);

    if (QFile::exists(target) && fileDigest(target) == expected) {
        // Already the release's program: nothing to download.
        if (m_version.isEmpty())
            setInstalledVersion(co_await probe(target));
        emit message(QStringLiteral("Engine updated"));
        co_return;
    }

    const QString temporary = target + QStringLiteral(".download");
    auto removeTemporary = qScopeGuard([&temporary] { QFile::remove(temporary); });
    const QByteArray digest = co_await fetchToFile(folder + asset, temporary);
    if (digest != expected)
        throw verificationFailure(QStringLiteral("checksum mismatch"));

    const QString version = co_await probe(temporary);
    if (version.isEmpty())
        throw updateFailure(QStringLiteral("the downloaded engine does not run; the installed "
                                           "one was kept"));

    const QString previous = target + QStringLiteral(".previous");
    if (QFile::exists(target)) {
        QFile::remove(previous);
        if (::link(QFile::encodeName(target).constData(),
                   QFile::encodeName(previous).constData()) != 0 &&
            !QFile::copy(target, previous))
            throw fileFailure(QStringLiteral("Cannot keep the installed engine"), previous);
    }
    if (!renameFile(temporary, target))
        throw fileFailure(systemError(), target);
    removeTemporary.dismiss();
    setInstalledVersion(version);
    emit message(QStringLiteral("Engine updated"));
}

QCoro::Task<bool> EngineInstaller::restoreIfBroken(QString target) {
    const QString previous = target + QStringLiteral(".previous");
    if (m_installing || !QFile::exists(target) || !QFile::exists(previous))
        co_return false;
    QString version = co_await probe(target);
    if (!version.isEmpty()) {
        setInstalledVersion(version);
        co_return false;
    }
    version = co_await probe(previous);
    if (version.isEmpty() || m_installing || !renameFile(previous, target))
        co_return false;
    setInstalledVersion(version);
    co_return true;
}

void EngineInstaller::setInstalledVersion(const QString &version) {
    if (m_version == version)
        return;
    m_version = version;
    emit installedVersionChanged();
}

// The "latest" address redirects to the release's own folder; that folder is used for every
// file of this installation, so that a release published meanwhile cannot mix in.
QCoro::Task<QString> EngineInstaller::resolveRelease() {
    const QString url = Settings::engineReleaseUrl();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(m_limits.silence.count()));
    QNetworkReply *reply = m_network->head(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply).waitForFinished();

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::OperationCanceledError)
        throw updateFailure(QStringLiteral("no answer from ") + url + QStringLiteral(" for ") +
                            seconds(m_limits.silence));
    if (error != QNetworkReply::NoError && !isHttpStatusError(error))
        throw plainFailure(reply->errorString() + QStringLiteral(", uri=") + url,
                           FailureKind::Client);
    QUrl release(url);
    if (status >= 300 && status < 400) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isEmpty())
            throw updateFailure(QString::number(status));
        release = release.resolved(location);
    } else if (status != 200) {
        throw updateFailure(QString::number(status));
    }
    co_return release.resolved(QUrl(QStringLiteral("."))).toString();
}

QCoro::Task<QByteArray> EngineInstaller::fetchSmall(QString url, int *status) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(m_limits.silence.count()));
    QNetworkReply *reply = m_network->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    const qint64 limit = m_limits.maxBytes;
    QByteArray body;
    bool tooLarge = false;
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (!reply->isOpen())
            return;
        body += reply->readAll();
        if (body.size() > limit && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await qCoro(reply).waitForFinished();
    if (!tooLarge && reply->isOpen())
        body += reply->readAll();

    const QNetworkReply::NetworkError error = reply->error();
    if (tooLarge)
        throw updateFailure(url + QStringLiteral(" is larger than ") + formatSize(limit));
    if (error == QNetworkReply::OperationCanceledError)
        throw updateFailure(QStringLiteral("no data from ") + url + QStringLiteral(" for ") +
                            seconds(m_limits.silence));
    if (error == QNetworkReply::InsecureRedirectError)
        throw updateFailure(url + QStringLiteral(" redirected to an insecure address, which was "
                                                 "refused"));
    if (error == QNetworkReply::TooManyRedirectsError)
        throw updateFailure(url + QStringLiteral(" redirected too many times"));
    if (error != QNetworkReply::NoError && !isHttpStatusError(error))
        throw plainFailure(reply->errorString() + QStringLiteral(", uri=") + url,
                           FailureKind::Client);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return body;
}

// Streams the program to `path` (created only once the answer is good), checks the size limit
// on the way, and returns its SHA-256 in hex. Fails on any status but 200.
QCoro::Task<QByteArray> EngineInstaller::fetchToFile(QString url, QString path) {
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(m_limits.silence.count()));
    QNetworkReply *reply = m_network->get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    const qint64 limit = m_limits.maxBytes;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool tooLarge = false;
    QString writeError;
    auto stop = [&] { return tooLarge || !writeError.isEmpty(); };
    auto isGood = [reply] {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!stop() && isGood() && length.isValid() && length.toLongLong() > limit) {
            tooLarge = true;
            reply->abort();
        }
    });
    auto take = [&] {
        if (!reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        if (stop() || !isGood() || chunk.isEmpty())
            return;
        received += chunk.size();
        if (received > limit) {
            tooLarge = true;
            reply->abort();
            return;
        }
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
        hash.addData(chunk);
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    co_await qCoro(reply).waitForFinished();
    take();

    const QNetworkReply::NetworkError error = reply->error();
    if (!writeError.isEmpty())
        throw fileFailure(writeError, path);
    if (tooLarge)
        throw updateFailure(QStringLiteral("the engine download is larger than ") +
                            formatSize(limit));
    if (error == QNetworkReply::OperationCanceledError)
        throw updateFailure(QStringLiteral("no data from ") + url + QStringLiteral(" for ") +
                            seconds(m_limits.silence));
    if (error == QNetworkReply::InsecureRedirectError)
        throw updateFailure(url + QStringLiteral(" redirected to an insecure address, which was "
                                                 "refused"));
    if (error == QNetworkReply::TooManyRedirectsError)
        throw updateFailure(url + QStringLiteral(" redirected too many times"));
    if (error != QNetworkReply::NoError && !isHttpStatusError(error))
        throw plainFailure(reply->errorString() + QStringLiteral(", uri=") + url,
                           FailureKind::Client);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        throw updateFailure(QString::number(status));

    if (!file.isOpen() && !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw fileFailure(file.errorString(), path);
    if (!file.flush() || ::fsync(file.handle()) != 0 ||
        !file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                             QFileDevice::ExeOther))
        throw fileFailure(file.errorString(), path);
    file.close();
    co_return hash.result().toHex();
}

// Runs a program with "--version" and returns the first line it printed, or an empty text when
// it does not start, fails, prints nothing or does not end within the probe limit.
QCoro::Task<QString> EngineInstaller::probe(QString program) {
    const QStringList arguments{QStringLiteral("--version")};
    ProcessHandle process(nullptr, [](QProcess *) {});
    try {
        process = co_await startProcess(program, arguments);
    } catch (const Failure &) {
        co_return QString();
    }
    const bool ended = co_await qCoro(process.get()).waitForFinished(m_limits.probe);
    if (!ended) {
        process->kill();
        co_await qCoro(process.get()).waitForFinished(m_limits.probe);
        co_return QString();
    }
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        co_return QString();
    const QString output = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
    co_return output.section(u'\n', 0, 0).trimmed();
}
