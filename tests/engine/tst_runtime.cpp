/*
 * Tests the installer that downloads a JavaScript runtime release, checks it against the release's
 * checksum, unpacks the program into bin/ and runs it before keeping it. Each test builds its own
 * Setup, which holds a temporary support folder, a release server fixture and an installer, and
 * then drives update() with the target path and the state file. Results are read from the outcome,
 * the files left in bin/ and beside it, installedVersion(), the installedVersionChanged signal and
 * the server's request counts. Table-driven cases cover checksum file formats and failure modes,
 * and every failure must leave both an empty folder and an existing runtime untouched. Further
 * tests cover the check interval, which the state file carries over to later installers, the
 * replacement of a broken or missing runtime, and the environment switch that turns updates off.
 */
#include "engine/RuntimeInstaller.h"

#include "RuntimeFixtures.h"
#include "base/Settings.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

// Lets RuntimeServer::Mode be a column type in the QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(RuntimeServer::Mode)

namespace {

using Mode = RuntimeServer::Mode;
using Outcome = RuntimeInstaller::Outcome;

// A support folder with its bin/ folder, a runtime release server, and the settings pointing at
// it.
struct Setup {
    // Removed with its contents when the Setup goes out of scope, so no test sees another's files.
    QTemporaryDir root;
    RuntimeServer release;
    RuntimeInstaller installer;
    // Members are initialised in declaration order, so root must stay declared before these paths
    // that are built from it.
    const QString bin = root.path() + QStringLiteral("/bin");
    const QString target = bin + QStringLiteral("/deno");
    // The state file lives beside bin/, not inside it, which is why rootFiles() is expected to
    // hold exactly "bin" and "js-runtime.json".
    const QString state = root.path() + QStringLiteral("/js-runtime.json");

    // bin/ exists from the start, so the failure cases can demand that it is still empty
    // afterwards.
    Setup() { QDir().mkpath(bin); }
    Outcome update() { return await(installer.update(target, state)); }
    // Makes the same call as update(), but yields the error text that the failure cases compare
    // with their message prefix.
    QString failure() { return failureOf(installer.update(target, state)); }
    // Hidden and system entries are listed too, so a leftover partial download would show up in
    // the comparison.
    QStringList binFiles() const {
        return QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot);
    }
    QStringList rootFiles() const {
        return QDir(root.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace

// Each slot builds its own Setup, so server request counts and files never carry over between
// tests.
class TestRuntime : public QObject {
    Q_OBJECT
private slots:
    void goodAssetInstallsAndRuns() {
        Setup setup;
        QSignalSpy versions(&setup.installer, &RuntimeInstaller::installedVersionChanged);
        QCOMPARE(setup.update(), Outcome::Installed);
        // Only the program is left in bin/: nothing used along the way remains.
        QCOMPARE(setup.binFiles(), QStringList{"deno"});
        QVERIFY(QFileInfo(setup.target).isExecutable());
        // Running the installed file with --version shows that it is a working program, not just a
        // file with the right name.
        const ProcessOutcome run =
            await(runToCompletion(setup.target, {QStringLiteral("--version")}));
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.stdoutText.startsWith(QStringLiteral("deno 2.5.6 ")),
                 qPrintable(run.stdoutText));
        QCOMPARE(setup.installer.installedVersion(), QStringLiteral("2.5.6"));
        // The version signal fires once for a first install.
        QCOMPARE(versions.size(), 1);
        QCOMPARE(setup.release.assetRequests(), 1);
    }

    // Going by the row names, the server fills %1 with the digest, %2 with the asset name and %U
    // with the digest in upper case; every layout must verify.
    void checksumFileFormats_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addRow("digest and name") << QByteArray("%1  %2\n");
        QTest::addRow("digest alone") << QByteArray("%1\n");
        QTest::addRow("binary-mode name, no newline") << QByteArray("%1 *%2");
        QTest::addRow("upper-case digest after a blank line") << QByteArray("\n%U  %2\n");
    }
    void checksumFileFormats() {
        QFETCH(QByteArray, format);
        Setup setup;
        setup.release.checksumFormat = format;
        QCOMPARE(setup.update(), Outcome::Installed);
        QCOMPARE(setup.installer.installedVersion(), QStringLiteral("2.5.6"));
    }

    void failuresChangeNothing_data() {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QByteArray>("archive"); // empty: the good one
        QTest::addColumn<qint64>("maxBytes");    // 0: the default limit
        QTest::addColumn<QString>("message");
        // Checksum problems report with the "could not be verified" prefix and all other failures
        // with "update failed". Rows are matched with startsWith, so "truncated download" checks
        // only the prefix.
        const QString unverified =
            QStringLiteral("Exception: The JavaScript runtime download could not be verified (");
        const QString failed = QStringLiteral("Exception: JavaScript runtime update failed (");
        const QString noProgram =
            failed + QStringLiteral("the archive holds no program named deno)");
        // A working program, so rows that place it under a wrong entry name fail because of that
        // name and not because of its content.
        const QByteArray program = RuntimeServer::program("9.9.9");
        QTest::addRow("bad checksum") << Mode::WrongChecksum << QByteArray() << qint64(0)
                                      << unverified + QStringLiteral("checksum mismatch)");
        QTest::addRow("no checksum file")
            << Mode::NoChecksumFile << QByteArray() << qint64(0)
            << unverified + QStringLiteral("the release has no checksum for ") +
                   Settings::jsRuntimeAssetName() + QStringLiteral(", status 404)");
        QTest::addRow("checksum of another file")
            << Mode::OtherAsset << QByteArray() << qint64(0)
            << unverified + QStringLiteral("the checksum file of ") +
                   Settings::jsRuntimeAssetName() + QStringLiteral(" cannot be read)");
        QTest::addRow("asset missing")
            << Mode::AssetNotFound << QByteArray() << qint64(0) << failed + QStringLiteral("404)");
        QTest::addRow("truncated download")
            << Mode::Truncated << QByteArray() << qint64(0) << failed;
        QTest::addRow("zip without the program")
            << Mode::Normal << RuntimeServer::zipOf({{"README.md", "# deno\n"}}) << qint64(0)
            << noProgram;
        // Only a top-level entry named exactly deno counts. A folder, a parent-relative path or an
        // absolute path gives the same "no program" message.
        QTest::addRow("program in a folder")
            << Mode::Normal << RuntimeServer::zipOf({{"deno-2.5.6/deno", program}}) << qint64(0)
            << noProgram;
        QTest::addRow("entry named ../deno")
            << Mode::Normal << RuntimeServer::zipOf({{"../deno", program}}) << qint64(0)
            << noProgram;
        QTest::addRow("entry named ../bin/deno")
            << Mode::Normal << RuntimeServer::zipOf({{"../bin/deno", program}}) << qint64(0)
            << noProgram;
        QTest::addRow("absolute entry name")
            << Mode::Normal << RuntimeServer::zipOf({{"/deno", program}}) << qint64(0) << noProgram;
        QTest::addRow("not a zip archive")
            << Mode::Normal << program << qint64(0)
            << failed + QStringLiteral("the download is not a readable zip archive");
        // 100000 padding bytes push the program past a limit of 8192 bytes, which the message
        // shows as 8.0 KB (8192 / 1024 = 8.0).
        QTest::addRow("program larger than the limit")
            << Mode::Normal << RuntimeServer::zipOf({{"deno", program + QByteArray(100000, '#')}})
            << qint64(8192)
            << failed + QStringLiteral("the program in the archive is larger than 8.0 KB)");
        // A script that exits with 1 is rejected by the run check after unpacking.
        QTest::addRow("program that does not run")
            << Mode::Normal << RuntimeServer::zipOf({{"deno", "#!/bin/sh\nexit 1\n"}}) << qint64(0)
            << failed + QStringLiteral("the downloaded runtime does not run");
    }
    void failuresChangeNothing() {
        QFETCH(Mode, mode);
        QFETCH(QByteArray, archive);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, message);
        Setup setup;
        setup.release.mode = mode;
        // An empty cell keeps the server's default archive, and a zero cell keeps the installer's
        // default limits.
        if (!archive.isEmpty())
            setup.release.archive = archive;
        if (maxBytes > 0) {
            InstallerLimits limits;
            limits.maxBytes = maxBytes;
            setup.installer.setLimits(limits);
        }
        // Every start checks again, so that both cases below reach the server.
        setup.installer.setCheckInterval(std::chrono::milliseconds(0));

        // Nothing in place: nothing is left behind, in bin/ or beside it.
        QString error = setup.failure();
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(setup.binFiles(), QStringList());
        // The state file exists even after a failed first attempt, so a failed check is still
        // recorded; only bin/ stays empty.
        QCOMPARE(setup.rootFiles(), (QStringList{"bin", "js-runtime.json"}));
        QVERIFY(setup.installer.installedVersion().isEmpty());

        // A runtime in place stays byte for byte, and keeps its version.
        const QByteArray old = RuntimeServer::program("1.0.0");
        // Second phase: a version 1.0.0 runtime is in place, and the same failure must leave its
        // bytes as they are and keep reporting it as the installed version.
        writeScript(setup.target, old);
        error = setup.failure();
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QCOMPARE(readFile(setup.target), old);
        QCOMPARE(setup.binFiles(), QStringList{"deno"});
        QCOMPARE(setup.rootFiles(), (QStringList{"bin", "js-runtime.json"}));
        QCOMPARE(setup.installer.installedVersion(), QStringLiteral("1.0.0"));
    }

    // With the default interval, a second update right after an install returns NotDue without
    // sending any request.
    void checksLessThanADayApartAskNothing() {
        Setup setup;
        QCOMPARE(setup.update(), Outcome::Installed);
        QCOMPARE(setup.update(), Outcome::NotDue);
        QCOMPARE(setup.release.checksumRequests(), 1);
        QCOMPARE(setup.release.assetRequests(), 1);

        // A later installer (the next start of the app) remembers the check too.
        RuntimeInstaller next;
        QCOMPARE(await(next.update(setup.target, setup.state)), Outcome::NotDue);
        QCOMPARE(next.installedVersion(), QStringLiteral("2.5.6"));
        QCOMPARE(setup.release.checksumRequests(), 1);
    }

    // With a zero interval, each update asks for the checksum again. A matching checksum gives
    // Unchanged after 2 checksum requests and only 1 asset download.
    void unchangedChecksumDownloadsNothingAndANewReleaseReplaces() {
        Setup setup;
        setup.installer.setCheckInterval(std::chrono::milliseconds(0));
        QCOMPARE(setup.update(), Outcome::Installed);
        QCOMPARE(setup.update(), Outcome::Unchanged);
        QCOMPARE(setup.release.checksumRequests(), 2);
        QCOMPARE(setup.release.assetRequests(), 1);

        // A new archive changes the checksum, so the next update downloads it (2 asset requests),
        // signals once and leaves a single deno in bin/.
        setup.release.archive = RuntimeServer::archiveOf("2.6.0");
        QSignalSpy versions(&setup.installer, &RuntimeInstaller::installedVersionChanged);
        QCOMPARE(setup.update(), Outcome::Installed);
        QCOMPARE(setup.installer.installedVersion(), QStringLiteral("2.6.0"));
        QCOMPARE(versions.size(), 1);
        QCOMPARE(setup.release.assetRequests(), 2);
        QCOMPARE(setup.binFiles(), QStringList{"deno"});
    }

    // A runtime that no longer runs, or is gone, is replaced at the next chance, whatever the
    // time of the last check.
    void brokenOrMissingRuntimeIsReplacedAtOnce_data() {
        QTest::addColumn<bool>("remove");
        QTest::addRow("broken") << false;
        QTest::addRow("removed") << true;
    }
    void brokenOrMissingRuntimeIsReplacedAtOnce() {
        QFETCH(bool, remove);
        Setup setup;
        QCOMPARE(setup.update(), Outcome::Installed);
        if (remove)
            QFile::remove(setup.target);
        else
            writeScript(setup.target, "#!/bin/sh\nexit 1\n");
        // A new installer with the default interval still installs at once, although the state
        // file records a check moments before.
        RuntimeInstaller next;
        QCOMPARE(await(next.update(setup.target, setup.state)), Outcome::Installed);
        QCOMPARE(next.installedVersion(), QStringLiteral("2.5.6"));
        QCOMPARE(setup.release.assetRequests(), 2);
    }

    void settingOffDownloadsNothing() {
        Setup setup;
        // Setting the variable to "off" for this scope makes update() return Off before any
        // checksum request, and bin/ stays empty.
        ScopedEnv off("VIDLARK_JS_RUNTIME", "off");
        QCOMPARE(setup.update(), Outcome::Off);
        QCOMPARE(setup.release.checksumRequests(), 0);
        QCOMPARE(setup.binFiles(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRuntime)
#include "tst_runtime.moc"
