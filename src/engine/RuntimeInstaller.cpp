/*
 * Keeps the deno runtime beside the engine program up to date. update decides whether a check is
 * due from a JSON state file holding the last check time and the digest of the installed asset,
 * guards against overlapping updates with m_running, and hands the work to checkAndInstall. That
 * verifies the release's published SHA-256 against the streamed archive, unpacks the program on a
 * worker thread, probes it with "--version" and only then renames it over the target. Failures
 * without a subject of their own are re-worded with the installer's text, and every path counts as
 * the day's check.
 */
#include "engine/RuntimeInstaller.h"

#include "base/FormatSize.h"
#include "base/Settings.h"
#include "base/WholeFile.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <zip.h>

#include <unistd.h>

using namespace ReleaseFiles;

namespace {

Failure verificationFailure(const QString &reason) {
    //: %1 tells what did not match.
    return plainFailure(
        QCoreApplication::translate("RuntimeInstaller",
                                    "The JavaScript runtime download could not be verified (%1)")
            .arg(reason));
}

// The digest in a ".sha256sum" file: "<hex>" alone, or "<hex>  <file name>" as sha256sum
// writes it, where the name must be the asset's. Empty when the text is neither.
QByteArray publishedDigest(const QByteArray &text, const QString &assetName) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    for (const QByteArray &rawLine : text.split('\n')) {
        // simplified collapses runs of blanks, so the two spaces of sha256sum become one
        // separator. The first non-blank line decides; later lines are never read.
        const QList<QByteArray> fields = rawLine.simplified().split(' ');
        // A blank line splits into one empty field.
        if (fields.first().isEmpty())
            continue;
        const QString digest = QString::fromLatin1(fields.first());
        if (fields.size() > 2 || !hex.match(digest).hasMatch())
            return {};
        if (fields.size() == 2) {
            QByteArray name = fields.at(1);
            // sha256sum writes "*" before the name for binary mode.
            if (name.startsWith('*'))
                name.remove(0, 1);
            // fileName drops a folder, so "dist/<asset>" still matches the asset.
            if (QFileInfo(QString::fromUtf8(name)).fileName() != assetName)
                return {};
        }
        // Lowercase, to compare equal with fetchToFile's toHex result, which is lowercase.
        return digest.toLower().toLatin1();
    }
    return {};
}

// "deno 2.5.6 (stable, release, x86_64-unknown-linux-gnu)" gives "2.5.6"; a first line of
// another form is kept whole.
QString versionOf(const QString &firstLine) {
    static const QRegularExpression pattern(QStringLiteral(R"(^deno\s+(\S+))"));
    const QRegularExpressionMatch match = pattern.match(firstLine);
    // An empty first line gives an empty version, which the callers take as a runtime that does
    // not run.
    return match.hasMatch() ? match.captured(1) : firstLine;
}

QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Copies the archive's entry named exactly `entryName` (no folder, no other spelling) to
// `outPath`, no larger than `maxBytes`, flushed to the disk. Every other entry, whatever its
// name, is left alone. Returns an empty text when it worked, otherwise the reason; runs on a
// worker thread.
QString unpackEntry(const QString &zipPath, const QString &entryName, const QString &outPath,
                    qint64 maxBytes) {
    int code = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive)
        return QCoreApplication::translate("RuntimeInstaller",
                                           "the download is not a readable zip archive: %1")
            .arg(zipErrorText(code));
    // zip_discard closes without writing anything back.
    const auto closeArchive = qScopeGuard([archive] { zip_discard(archive); });

    const QByteArray name = entryName.toUtf8();
    // With ZIP_FL_ENC_RAW and without ZIP_FL_NOCASE or ZIP_FL_NODIR, "bin/deno" or "Deno" do not
    // match "deno".
    const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return QCoreApplication::translate("RuntimeInstaller",
                                           "the archive holds no program named %1")
            .arg(entryName);
    zip_file_t *entry = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!entry)
        return QCoreApplication::translate("RuntimeInstaller",
                                           "the program in the archive cannot be read: %1")
            .arg(QString::fromLocal8Bit(zip_strerror(archive)));
    const auto closeEntry = qScopeGuard([entry] { zip_fclose(entry); });

    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString() + QStringLiteral(", path = '") + outPath + u'\'';
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
        if (read < 0)
            return QCoreApplication::translate("RuntimeInstaller",
                                               "the program in the archive is damaged: %1")
                .arg(QString::fromLocal8Bit(zip_error_strerror(zip_file_get_error(entry))));
        if (read == 0)
            break;
        total += read;
        // Checked before writing, so the file never holds more than maxBytes; a partial file is
        // removed by the caller's guard.
        if (total > maxBytes)
            return QCoreApplication::translate("RuntimeInstaller",
                                               "the program in the archive is larger than %1")
                .arg(formatSize(maxBytes));
        if (out.write(buffer.constData(), read) != read)
            return out.errorString() + QStringLiteral(", path = '") + outPath + u'\'';
    }
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return out.errorString() + QStringLiteral(", path = '") + outPath + u'\'';
    out.close();
    if (!markExecutable(outPath))
        return QStringLiteral("the program cannot be made runnable, path = '") + outPath + u'\'';
    return {};
}

} // namespace

// The fetcher's network manager becomes a child of this installer.
RuntimeInstaller::RuntimeInstaller(QObject *parent)
    : QObject(parent)
    , m_fetch(this,
              {tr("JavaScript runtime update failed"), tr("the JavaScript runtime download")}) {}

QString RuntimeInstaller::programName() {
#ifdef Q_OS_WIN
    return QStringLiteral("deno.exe");
#else
    return QStringLiteral("deno");
#endif
}

QCoro::Task<RuntimeInstaller::Outcome> RuntimeInstaller::update(QString target, QString stateFile) {
    if (!Settings::jsRuntimeEnabled())
        co_return Outcome::Off;
    // A second call while one is under way returns at once rather than downloading twice.
    if (m_running)
        co_return Outcome::NotDue;
    m_running = true;
    // Clears the flag on every way out, a throw included.
    const auto done = qScopeGuard([this] { m_running = false; });

    State state = readState(stateFile);
    if (QFileInfo(target).isFile()) {
        // The probe runs only while the version is unknown, so a session probes a working runtime
        // once.
        if (m_version.isEmpty())
            setInstalledVersion(versionOf(co_await m_fetch.probe(target)));
    } else {
        // A missing target makes the update due whatever the state says.
        setInstalledVersion({});
    }
    // A runtime that runs is checked once a day; a missing or broken one at every chance.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A check time in the future, as after the clock was set back, counts as due. Checked 25 hours
    // ago: 90,000,000 ms ≥ 86,400,000, so due.
    const bool due = !state.checkedAt.isValid() || state.checkedAt > now ||
                     state.checkedAt.msecsTo(now) >= m_checkInterval.count();
    if (!m_version.isEmpty() && !due)
        co_return Outcome::NotDue;

    try {
        const Outcome outcome = co_await checkAndInstall(target, stateFile, state);
        co_return outcome;
    } catch (const Failure &failure) {
        // The attempt counts as the day's check; the next start tries again only when no
        // runtime runs. A state that cannot be written only means an earlier retry.
        state.checkedAt = now;
        (void)writeState(stateFile, state);
        // A failed connection or write names no subject: say what it stopped.
        if (failure.kind() == FailureKind::Client || failure.kind() == FailureKind::FileSystem)
            throw m_fetch.updateFailure(failure.message());
        // Other failures already say what failed and go on unchanged.
        throw;
    }
}

QCoro::Task<RuntimeInstaller::Outcome>
RuntimeInstaller::checkAndInstall(QString target, QString stateFile, State state) {
    const QString folder = Settings::jsRuntimeReleaseUrl();
    const QString asset = Settings::jsRuntimeAssetName();

    // fetchSmall does not throw on an HTTP error status; it is checked here.
    int status = 0;
    const QByteArray published =
        co_await m_fetch.fetchSmall(folder + asset + QStringLiteral(".sha256sum"), &status);
    if (status != 200)
        //: %1 is the release file, %2 the HTTP status.
        throw verificationFailure(
            tr("the release has no checksum for %1, status %2").arg(asset).arg(status));
    const QByteArray expected = publishedDigest(published, asset);
    if (expected.isEmpty())
        throw verificationFailure(tr("the checksum file of %1 cannot be read").arg(asset));
    // The new check time is only kept by the writes below; the `state` of update is a separate
    // copy.
    state.checkedAt = QDateTime::currentDateTimeUtc();
    // A broken runtime has an empty version, so it is fetched again even from the same asset.
    if (!m_version.isEmpty() && state.assetDigest == expected) {
        // The installed runtime came from this very asset: nothing to download.
        if (const QString problem = writeState(stateFile, state); !problem.isEmpty())
            throw fileFailure(problem, stateFile);
        co_return Outcome::Unchanged;
    }

    const QString archive = target + QStringLiteral(".zip.download");
    const QString temporary = target + QStringLiteral(".download");
    // Removes both files on every way out; after the rename the temporary no longer exists and its
    // removal just fails.
    const auto removeTemporaries = qScopeGuard([&] {
        QFile::remove(archive);
        QFile::remove(temporary);
    });
    const QByteArray digest = co_await m_fetch.fetchToFile(folder + asset, archive);
    if (digest != expected)
        throw verificationFailure(tr("checksum mismatch"));
    // The unpacking runs on a worker thread, so the event loop goes on while it works.
    const QString unpackProblem = co_await QtConcurrent::run(unpackEntry, archive, programName(),
                                                             temporary, m_fetch.limits().maxBytes);
    if (!unpackProblem.isEmpty())
        throw m_fetch.updateFailure(unpackProblem);
    // The archive is no longer needed once unpacked.
    QFile::remove(archive);

    // The new program is probed before it replaces the target, so one that does not run leaves the
    // installed runtime in place.
    const QString version = versionOf(co_await m_fetch.probe(temporary));
    if (version.isEmpty())
        throw m_fetch.updateFailure(
            m_version.isEmpty()
                ? tr("the downloaded runtime does not run")
                : tr("the downloaded runtime does not run; the installed one was kept"));
    if (!renameFile(temporary, target))
        throw fileFailure(systemError(), target);
    setInstalledVersion(version);
    state.assetDigest = expected;
    // A failure here comes after the rename: the new runtime is in place and its version known
    // while the update still throws.
    if (const QString problem = writeState(stateFile, state); !problem.isEmpty())
        throw fileFailure(problem, stateFile);
    co_return Outcome::Installed;
}

void RuntimeInstaller::setInstalledVersion(const QString &version) {
    // installedVersionChanged is emitted only on a real change.
    if (m_version == version)
        return;
    m_version = version;
    emit installedVersionChanged();
}

RuntimeInstaller::State RuntimeInstaller::readState(const QString &path) {
    QFile file(path);
    // A missing or unreadable file gives an invalid check time, so the update is due; text that is
    // no JSON object gives an empty object with the same effect.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    State state;
    state.checkedAt =
        QDateTime::fromString(object.value(QStringLiteral("checkedAt")).toString(), Qt::ISODate);
    state.assetDigest = object.value(QStringLiteral("assetSha256")).toString().toLatin1();
    return state;
}

QString RuntimeInstaller::writeState(const QString &path, const State &state) {
    QJsonObject object;
    // Written with milliseconds; the ISODate parse in readState reads these back.
    object.insert(QStringLiteral("checkedAt"), state.checkedAt.toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("assetSha256"), QString::fromLatin1(state.assetDigest));
    return writeWholeFile(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}
