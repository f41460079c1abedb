/*
 * Downloads the engine program from its newest release, proves it against a signed checksum list,
 * and puts it in place while keeping the old program. install lets one run proceed at a time: a
 * second caller waits for the running one's finished signal and shares its error.
 * fetchVerifyAndSwap pins the latest release to one folder, fetches the checksum list and its
 * detached signature, and checks that signature with RNP against a pinned key. It then compares
 * digests, refuses older versions, and renames the verified download over the target after keeping
 * the old program as ".previous". restoreIfBroken later moves that copy back when the installed
 * program no longer runs.
 */
#include "engine/EngineInstaller.h"

#include "base/Failure.h"
#include "base/Settings.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <rnp/rnp.h>
#include <rnp/rnp_err.h>

#include <memory>
#include <optional>
#include <unistd.h>

using namespace ReleaseFiles;

namespace {

// The release key of the engine's project, built into the app, and its fingerprint.
const QString kReleaseKeyResource = QStringLiteral(":/keys/yt-dlp-release-signing-key.asc");
// Compared in upper case with the fingerprints read from signatures, and used only when the
// settings name no key file.
const QByteArray kReleaseKeyFingerprint = "AC0CBBE6848D6A873464AF4E57CF65933B5A7581";

Failure verificationFailure(const QString &reason) {
    //: %1 tells what did not match.
    return plainFailure(QCoreApplication::translate(
                            "EngineInstaller", "The engine download could not be verified (%1)")
                            .arg(reason));
}

// Finds the digest for one file name in a SHA2-256SUMS list ("<hex>  <name>" per line).
QByteArray expectedDigest(const QByteArray &list, const QString &assetName) {
    // The list is split into lines, and a line without a space after its first character is
    // skipped.
    const QByteArray name = assetName.toUtf8();
    for (const QByteArray &rawLine : list.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        // The text after the first space is trimmed of the separating blanks. A leading '*' marks
        // binary mode and is dropped, so "<hex>  *name" and "<hex>  name" both match "name".
        QByteArray file = line.mid(space).trimmed();
        if (file.startsWith('*'))
            file.remove(0, 1);
        // Lowered so upper- and lower-case listings give the same text; only a 64-character
        // digest, the hex length of SHA-256, is accepted.
        const QByteArray digest = line.left(space).toLower();
        if (file == name && digest.size() == 64)
            return digest;
    }
    return {};
}

// The numbers of an engine version: "2023.03.04" or "2023.03.04.1" (a later build of that
// day), with or without a leading "v"; none for any other text.
std::optional<QList<int>> versionNumbers(const QString &text) {
    // Four-digit year, one- or two-digit month and day, and an optional build number of up to nine
    // digits, which still fits in an int.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^v?(\d{4})\.(\d{1,2})\.(\d{1,2})(?:\.(\d{1,9}))?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QList<int> numbers;
    for (int i = 1; i <= 4; ++i)
        numbers << match.captured(i).toInt(); // an absent build number reads as 0
    return numbers;
}

// Whether `offered` is an older version than `installed`; false when either is no version.
bool isOlderVersion(const QString &offered, const QString &installed) {
    const std::optional<QList<int>> a = versionNumbers(offered);
    const std::optional<QList<int>> b = versionNumbers(installed);
    // QList compares element by element, so the year decides first, then month, day and build.
    return a && b && *a < *b;
}

QString olderReleaseNotice(const QString &offered, const QString &installed) {
    //: %1 and %2 are version numbers.
    return QCoreApplication::translate("EngineInstaller",
                                       "The engine release offered (%1) is older than the "
                                       "installed one (%2); the installed engine was kept.")
        .arg(offered.trimmed(), installed.trimmed());
}

QString fingerprintOf(rnp_key_handle_t key, bool primary) {
    // RNP allocates the text, and it is freed with rnp_buffer_destroy. On failure the result is
    // empty, which never equals the non-empty pinned value.
    char *text = nullptr;
    // With primary set, a subkey yields its primary key's fingerprint, so a signature made by a
    // subkey of the pinned key still matches.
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
    // The guard frees the iterator on every return, including the early one inside the loop.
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
    // A key file set in the settings replaces the built-in key. The pinned fingerprint then
    // becomes the first primary key in that file rather than the built-in constant.
    QString keyFile = Settings::engineSigningKeyFile();
    QString pinned;
    if (keyFile.isEmpty()) {
        keyFile = kReleaseKeyResource;
        pinned = QString::fromLatin1(kReleaseKeyFingerprint);
    }
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("EngineInstaller",
                                           "the signing key cannot be read from %1")
            .arg(keyFile);
    const QByteArray keyText = file.readAll();

    rnp_ffi_t ffi = nullptr;
    if (rnp_ffi_create(&ffi, "GPG", "GPG") != RNP_SUCCESS)
        return QCoreApplication::translate("EngineInstaller", "the signature checker cannot start");
    const auto freeFfi = qScopeGuard([ffi] { rnp_ffi_destroy(ffi); });

    rnp_input_t keys = nullptr;
    // No copy is made: the input reads keyText's buffer, which lives until the function returns.
    rnp_input_from_memory(&keys, reinterpret_cast<const uint8_t *>(keyText.constData()),
                          size_t(keyText.size()), false);
    // Only public keys are loaded; a file that does not parse ends the check with its own message.
    const rnp_result_t imported = rnp_import_keys(ffi, keys, RNP_LOAD_SAVE_PUBLIC_KEYS, nullptr);
    rnp_input_destroy(keys);
    if (imported != RNP_SUCCESS)
        return QCoreApplication::translate("EngineInstaller", "the signing key in %1 is not valid")
            .arg(keyFile);
    if (pinned.isEmpty())
        pinned = firstPrimaryKey(ffi);
    if (pinned.isEmpty())
        return QCoreApplication::translate("EngineInstaller",
                                           "the signing key in %1 holds no public key")
            .arg(keyFile);

    rnp_input_t input = nullptr;
    rnp_input_t sigInput = nullptr;
    rnp_input_from_memory(&input, reinterpret_cast<const uint8_t *>(data.constData()),
                          size_t(data.size()), false);
    rnp_input_from_memory(&sigInput, reinterpret_cast<const uint8_t *>(signature.constData()),
                          size_t(signature.size()), false);
    rnp_op_verify_t verify = nullptr;
    // Captures by reference because verify is only set below. It frees verify when it was created,
    // and both inputs in every case.
    const auto freeVerify = qScopeGuard([&] {
        if (verify)
            rnp_op_verify_destroy(verify);
        rnp_input_destroy(input);
        rnp_input_destroy(sigInput);
    });
    if (rnp_op_verify_detached_create(&verify, ffi, input, sigInput) != RNP_SUCCESS)
        return QCoreApplication::translate("EngineInstaller", "the signature cannot be checked");
    // The overall result is not used. The loop decides instead: one good signature by the pinned
    // key suffices, whatever other signatures say.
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
        // A signature whose key is not in the ring counts as made by another key.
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
    // Messages by precedence: no signature at all, then any signature by another key, else the
    // pinned key's signature failed.
    if (count == 0)
        return QCoreApplication::translate("EngineInstaller",
                                           "the signature file holds no valid signature");
    if (otherKey)
        return QCoreApplication::translate(
            "EngineInstaller",
            "the checksum list was signed by an unknown key, not the engine's release key");
    return QCoreApplication::translate("EngineInstaller",
                                       "the signature does not match the checksum list");
}

EngineInstaller::EngineInstaller(QObject *parent)
    : QObject(parent)
    , m_fetch(this, {tr("Engine update failed"), tr("the engine download")}) {}

// A call made during a run waits for finished instead of starting a second run, then rethrows that
// run's error, so both callers see one outcome.
QCoro::Task<> EngineInstaller::install(QString target) {
    if (m_installing) {
        co_await qCoro(this, &EngineInstaller::finished);
        if (m_lastError)
            std::rethrow_exception(m_lastError);
        co_return;
    }
    m_installing = true;
    std::exception_ptr error;
    // The error is caught so that m_installing is cleared and finished emitted before it is
    // rethrown; otherwise waiting callers would never resume and later installs would only wait.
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
    emit message(tr("Updating engine..."));

    // Every file below is fetched from this one resolved folder.
    const QString folder = co_await resolveRelease();
    const QString asset = Settings::engineAssetName();

    int status = 0;
    // fetchSmall stores the HTTP status; anything but 200 is a verification failure.
    const QByteArray list =
        co_await m_fetch.fetchSmall(folder + QStringLiteral("SHA2-256SUMS"), &status);
    if (status != 200)
        //: %1 is the HTTP status.
        throw verificationFailure(tr("the release has no checksum list, status %1").arg(status));
    const QByteArray signature =
        co_await m_fetch.fetchSmall(folder + QStringLiteral("SHA2-256SUMS.sig"), &status);
    if (status != 200)
        throw verificationFailure(
            tr("the release's checksum list is not signed, status %1").arg(status));
    const QString signatureProblem = checkReleaseSignature(list, signature);
    if (!signatureProblem.isEmpty())
        throw verificationFailure(signatureProblem);
    const QByteArray expected = expectedDigest(list, asset);
    if (expected.isEmpty())
        throw verificationFailure(tr("no checksum listed for %1").arg(asset));

    const bool installed = QFile::exists(target);
    // A program that already has the listed digest is left alone; its version is probed only when
    // not yet known.
    if (installed && fileDigest(target) == expected) {
        // Already the release's program: nothing to download.
        if (m_version.isEmpty())
            setInstalledVersion(co_await m_fetch.probe(target));
        emit message(tr("Engine updated"));
        co_return;
    }
    // Never an older engine over a newer one: not by the release's name, nor by what its
    // program says once downloaded.
    const QString tag = QUrl(folder).path().section(u'/', -2, -2);
    QString current = m_version;
    // The installed program is run only when the tag is a version, since otherwise the comparison
    // below is false anyway.
    if (installed && current.isEmpty() && versionNumbers(tag))
        current = co_await m_fetch.probe(target);
    // Tag 2023.03.04 against installed 2023.07.06 keeps the installed program and reports why.
    if (installed && isOlderVersion(tag, current)) {
        setInstalledVersion(current);
        emit message(olderReleaseNotice(tag, current));
        co_return;
    }

    const QString temporary = target + QStringLiteral(".download");
    // Deletes the partial or rejected download on every exit, throws included; dismissed only once
    // it has been renamed into place.
    auto removeTemporary = qScopeGuard([&temporary] { QFile::remove(temporary); });
    // fetchToFile returns the digest of what it wrote, which must equal the listed one.
    const QByteArray digest = co_await m_fetch.fetchToFile(folder + asset, temporary);
    if (digest != expected)
        throw verificationFailure(tr("checksum mismatch"));
    // Must come before probing, since probe runs the file.
    if (!markExecutable(temporary))
        throw fileFailure(systemError(), temporary);

    // This second check uses what the downloaded program itself reports, so a release whose tag is
    // not a version is still compared.
    const QString version = co_await m_fetch.probe(temporary);
    if (version.isEmpty())
        throw m_fetch.updateFailure(
            tr("the downloaded engine does not run; the installed one was kept"));
    // current is still empty here when the tag check above skipped probing.
    if (installed && current.isEmpty())
        current = co_await m_fetch.probe(target);
    if (installed && isOlderVersion(version, current)) {
        setInstalledVersion(current);
        emit message(olderReleaseNotice(version, current));
        co_return;
    }

    const QString previous = target + QStringLiteral(".previous");
    // ".previous" is removed first because link fails when the name exists. A hard link keeps the
    // old program without copying it, and a copy is made when linking fails.
    if (QFile::exists(target)) {
        QFile::remove(previous);
        if (::link(QFile::encodeName(target).constData(),
                   QFile::encodeName(previous).constData()) != 0 &&
            !QFile::copy(target, previous))
            throw fileFailure(tr("Cannot keep the installed engine"), previous);
    }
    // Only after this rename does the verified download take the target's name; any failure before
    // it leaves the installed program as it was.
    if (!renameFile(temporary, target))
        throw fileFailure(systemError(), target);
    removeTemporary.dismiss();
    setInstalledVersion(version);
    emit message(tr("Engine updated"));
}

QCoro::Task<bool> EngineInstaller::restoreIfBroken(QString target) {
    const QString previous = target + QStringLiteral(".previous");
    // Skipped during an install and when either file is missing.
    if (m_installing || !QFile::exists(target) || !QFile::exists(previous))
        co_return false;
    // A target that still reports a version is not broken; only the known version is updated.
    QString version = co_await m_fetch.probe(target);
    if (!version.isEmpty()) {
        setInstalledVersion(version);
        co_return false;
    }
    version = co_await m_fetch.probe(previous);
    // m_installing is checked again because an install may have started during the probes above.
    if (version.isEmpty() || m_installing || !renameFile(previous, target))
        co_return false;
    setInstalledVersion(version);
    co_return true;
}

void EngineInstaller::setInstalledVersion(const QString &version) {
    // installedVersionChanged fires only on a real change.
    if (m_version == version)
        return;
    m_version = version;
    emit installedVersionChanged();
}

// The "latest" address redirects to the release's own folder; that folder is used for every
// file of this installation, so that a release published meanwhile cannot mix in.
QCoro::Task<QString> EngineInstaller::resolveRelease() {
    const QString url = Settings::engineReleaseUrl();
    // Manual redirects let the 3xx answer itself be seen so its target can be read, instead of Qt
    // following it.
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A transfer that stays silent this long is aborted, which Qt reports as
    // OperationCanceledError, handled below.
    request.setTransferTimeout(int(m_fetch.limits().silence.count()));
    QNetworkReply *reply = m_fetch.network()->head(request);
    // The reply is released with deleteLater on every exit, throws included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guard(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    co_await qCoro(reply).waitForFinished();

    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::OperationCanceledError)
        //: %1 is an address, %2 a time such as "30 seconds".
        throw m_fetch.updateFailure(tr("no answer from %1 for %2").arg(url, m_fetch.silenceText()));
    m_fetch.checkTransfer(reply, url);
    QUrl release(url);
    if (status >= 300 && status < 400) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isEmpty())
            throw m_fetch.updateFailure(QString::number(status));
        // A relative target is resolved against the requested address.
        release = release.resolved(location);
    } else if (status != 200) {
        throw m_fetch.updateFailure(QString::number(status));
    }
    // Resolving "." drops the last path segment and keeps the trailing '/': "/r/2023.03.04/x"
    // becomes "/r/2023.03.04/".
    co_return release.resolved(QUrl(QStringLiteral("."))).toString();
}
