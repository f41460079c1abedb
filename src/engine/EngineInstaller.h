#pragma once

#include "engine/ReleaseFetcher.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>

// Installs the engine program. One installation:
//  1. resolves the "latest" release address once; the redirect names the release's folder, from
//     which the checksum list SHA2-256SUMS, its signature SHA2-256SUMS.sig and the program are
//     all read;
//  2. checks the signature against the pinned release key before trusting any checksum;
//  3. stops there when the installed program already has the listed checksum, or when the
//     release's name (its tag, "2023.03.04" or "2023.03.04.1") is an older version than the
//     installed program's;
//  4. streams the program to "<target>.download", checks its checksum and runs it with
//     "--version", and stops when the version it prints is older than the installed one's;
//  5. keeps the old program as "<target>.previous" and renames the new one over the target, so
//     that a run started at any moment finds either the old or the new program, whole.
// Versions compare as numbers, field by field. An older release is never installed: the
// installation then ends without a failure, with a notice that says so.
// One installation runs at a time; a caller that asks while one is under way waits for it and
// shares its outcome.
class EngineInstaller : public QObject {
    Q_OBJECT
public:
    explicit EngineInstaller(QObject *parent = nullptr);

    // Installs into `target`, whose folder must exist. Throws a Failure naming the reason; the
    // program in place, if any, is then left as it was.
    QCoro::Task<> install(QString target);

    // At start-up: when the program at `target` no longer runs and the one kept from before the
    // last update does, puts the kept one back. Returns whether it did.
    QCoro::Task<bool> restoreIfBroken(QString target);

    // The version the installed program printed when it was last run with "--version"; empty
    // while unknown.
    QString installedVersion() const { return m_version; }

    void setLimits(const InstallerLimits &limits) { m_fetch.setLimits(limits); }

signals:
    // "Updating engine..." when an installation starts, "Engine updated" when it succeeds, and
    // why the installed engine was kept when the release is an older one.
    void message(const QString &text);
    // An installation has ended, with or without success.
    void finished();
    void installedVersionChanged();

private:
    QCoro::Task<> fetchVerifyAndSwap(QString target);
    QCoro::Task<QString> resolveRelease();
    void setInstalledVersion(const QString &version);

    ReleaseFetcher m_fetch;
    QString m_version;
    bool m_installing = false;
    std::exception_ptr m_lastError;
};

// Checks an OpenPGP detached signature of `data` made by the pinned release key (or by the key
// that the signing-key setting names). Returns an empty text when it is good, otherwise the
// reason in plain words.
QString checkReleaseSignature(const QByteArray &data, const QByteArray &signature);
