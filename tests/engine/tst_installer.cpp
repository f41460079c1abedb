/*
 * Tests of EngineInstaller against a local ReleaseServer, which the installer reaches through
 * VIDLARK_ENGINE_RELEASE_URL. Setup gives each test a server, an install folder and the paths the
 * installer writes: the target, its ".download" temporary and its ".previous" copy. The tests
 * drive install through success, server errors, failed checksum or signature checks, size and
 * speed limits, older releases and overlapping calls, and each time they check the bytes at the
 * target, which temporaries are left and which messages were emitted. restoreIfBroken is checked
 * separately, on a target and a ".previous" copy written by the test.
 */
#include "engine/EngineInstaller.h"

#include "Fixtures.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

// The metatype declaration lets ReleaseServer::Mode be a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(ReleaseServer::Mode)
#include <QTest>

namespace {

// A release server and a folder to install into, with the settings pointing at the server.
struct Setup {
    // Members are initialised in declaration order: url reads release.assetUrl() and target reads
    // dir.path(), so dir and release must stay above them.
    QTemporaryDir dir;
    ReleaseServer release;
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8()};
    // The installer is built after url is set and destroyed before the setting and the server go
    // away.
    EngineInstaller installer;
    const QString target = dir.path() + QStringLiteral("/yt-dlp");
    // These two paths exist only so tests can check that no download or backup is left behind.
    const QString temporary = target + QStringLiteral(".download");
    const QString previous = target + QStringLiteral(".previous");
};

// A program that starts but fails when asked for its version.
const QByteArray kBrokenProgram = "#!/bin/sh\nexit 1\n";

// The version the system's engine (the release server's program) prints.
QByteArray systemEngineVersion() {
    QProcess engine;
    engine.start(systemEngine(), {QStringLiteral("--version")});
    // Waits up to 120 s; the trimmed output serves both as a release name and as an installed
    // version in the rows below.
    engine.waitForFinished(120000);
    return engine.readAllStandardOutput().trimmed();
}

// Collects the first argument of each emitted signal as text, in emission order.
QStringList texts(const QSignalSpy &spy) {
    QStringList list;
    for (const auto &arguments : spy)
        list << arguments.at(0).toString();
    return list;
}

} // namespace

class TestInstaller : public QObject {
    Q_OBJECT
private slots:
    void installsAVerifiedRealEngine() {
        Setup setup;
        QSignalSpy messages(&setup.installer, &EngineInstaller::message);
        await(setup.installer.install(setup.target));
        // A successful install emits exactly these two messages, no more.
        QCOMPARE(texts(messages), (QStringList{"Updating engine...", "Engine updated"}));
        QVERIFY(QFileInfo(setup.target).isExecutable());
        QVERIFY(!QFileInfo::exists(setup.temporary));
        const ProcessOutcome version =
            await(runToCompletion(setup.target, {QStringLiteral("--version")}));
        QCOMPARE(version.exitCode, 0);
        // The installed program must answer --version with exit 0 and a date-shaped version such
        // as 2024.01.31.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}"))
                     .match(version.stdoutText)
                     .hasMatch(),
                 qPrintable(version.stdoutText));
    }

    void failuresLeaveTheOldProgramWhole_data() {
        QTest::addColumn<ReleaseServer::Mode>("mode");
        // An empty asset keeps the server's own program, the system engine's launcher.
        QTest::addColumn<QByteArray>("asset"); // empty: the real launcher
        QTest::addColumn<QString>("message");
        using Mode = ReleaseServer::Mode;
        // Verification failures share this prefix; each row appends its reason, and since the
        // check is startsWith, anything after that reason is accepted.
        const QString unverified =
            QStringLiteral("Exception: The engine download could not be verified (");
        QTest::addRow("404") << Mode::NotFound << QByteArray()
                             << QStringLiteral("Exception: Engine update failed (404)");
        QTest::addRow("503") << Mode::Unavailable << QByteArray()
                             << QStringLiteral("Exception: Engine update failed (503)");
        QTest::addRow("wrong checksum") << Mode::WrongChecksum << QByteArray()
                                        << unverified + QStringLiteral("checksum mismatch)");
        QTest::addRow("no checksum list")
            << Mode::NoChecksumList << QByteArray()
            << unverified + QStringLiteral("the release has no checksum list, status 404)");
        QTest::addRow("no checksum line")
            << Mode::NoChecksumLine << QByteArray()
            << unverified + QStringLiteral("no checksum listed for yt-dlp_linux)");
        // The checksum list holds a line for another file only, which reads the same as no line at
        // all.
        QTest::addRow("only the zip listed")
            << Mode::OnlyZipListed << QByteArray()
            << unverified + QStringLiteral("no checksum listed for yt-dlp_linux)");
        QTest::addRow("no signature")
            << Mode::NoSignature << QByteArray()
            << unverified +
                   QStringLiteral("the release's checksum list is not signed, status 404)");
        QTest::addRow("bad signature")
            << Mode::BadSignature << QByteArray()
            << unverified + QStringLiteral("the signature does not match the checksum list)");
        QTest::addRow("signed by another key")
            << Mode::OtherKeySignature << QByteArray()
            << unverified + QStringLiteral("the checksum list was signed by an unknown key");
        // A body cut short surfaces as the network client's own error, so only its prefix is
        // checked.
        QTest::addRow("truncated body")
            << Mode::Truncated << QByteArray() << QStringLiteral("ClientException: ");
        // Every check passes, but the downloaded program fails when asked for its version.
        QTest::addRow("program fails on --version")
            << Mode::Normal << kBrokenProgram
            << QStringLiteral("Exception: Engine update failed (the downloaded engine does not "
                              "run; the installed one was kept)");
    }
    void failuresLeaveTheOldProgramWhole() {
        QFETCH(ReleaseServer::Mode, mode);
        QFETCH(QByteArray, asset);
        QFETCH(QString, message);
        Setup setup;
        setup.release.mode = mode;
        if (!asset.isEmpty())
            setup.release.asset = asset;
        QSignalSpy messages(&setup.installer, &EngineInstaller::message);

        // Nothing in place yet: nothing is left behind.
        QString error = failureOf(setup.installer.install(setup.target));
        // Each case is run twice: first with nothing at the target, then with an old program
        // there.
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY(!QFileInfo::exists(setup.target));
        QVERIFY(!QFileInfo::exists(setup.temporary));
        // Only the opening message was emitted before the failure; "Engine updated" never follows
        // one.
        QCOMPARE(texts(messages), QStringList{"Updating engine..."});

        // A program in place stays byte for byte.
        const QByteArray old = "#!/bin/sh\necho old engine\n";
        writeScript(setup.target, old);
        error = failureOf(setup.installer.install(setup.target));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        // The old program stays byte for byte, and neither a .download nor a .previous is left.
        QCOMPARE(readFile(setup.target), old);
        QVERIFY(!QFileInfo::exists(setup.temporary));
        QVERIFY(!QFileInfo::exists(setup.previous));
        // A failed install leaves installedVersion empty.
        QVERIFY(setup.installer.installedVersion().isEmpty());
    }

    // Whatever goes wrong on the way, the client's own error is reported, never the status of
    // an earlier redirect.
    void failuresAfterARedirectNameTheClientError_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("message");
        // Nothing listens on loopback port 9, so the connection made after the redirect is
        // refused.
        QTest::addRow("unreachable host") << QByteArray("http://127.0.0.1:9/elsewhere")
                                          << QStringLiteral("ClientException: Connection refused");
        // "/loop" redirects back to itself, so the client gives up; only the message's prefix is
        // fixed.
        QTest::addRow("redirect loop")
            << QByteArray("/loop")
            << QStringLiteral("Exception: Engine update failed (") + QStringLiteral("http://");
    }
    void failuresAfterARedirectNameTheClientError() {
        QFETCH(QByteArray, target);
        QFETCH(QString, message);
        // Only the first request under /latest/ goes on to the release; every later request, the
        // asset included, is redirected to the row's target.
        LoopbackServer server([target](const HttpRequest &request) {
            if (request.path.startsWith("/latest/"))
                return HttpReply::redirect("/v1/yt-dlp_linux");
            return HttpReply::redirect(target);
        });
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL",
                      server.url(QStringLiteral("/latest/yt-dlp_linux")).toUtf8());
        QTemporaryDir dir;
        EngineInstaller installer;
        const QString error = failureOf(installer.install(dir.path() + QStringLiteral("/yt-dlp")));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        // The 302 of the redirects taken on the way must not appear anywhere in the error.
        QVERIFY2(!error.contains(QStringLiteral("302")), qPrintable(error));
    }

    void limits_data() {
        QTest::addColumn<bool>("hang");
        QTest::addColumn<int>("dripMs");
        QTest::addColumn<QString>("message");
        QTest::addRow("silent server")
            << true << 0 << QStringLiteral("Exception: Engine update failed (no data from http://");
        QTest::addRow("too large") << false << 0
                                   << QStringLiteral("Exception: Engine update failed (the engine "
                                                     "download is larger than 1.0 KB)");
        // Never silent for long, but far too slow to ever end.
        QTest::addRow("trickling server")
            << false << 200
            << QStringLiteral("Exception: Engine update failed (") + QStringLiteral("http://");
    }
    void limits() {
        QFETCH(bool, hang);
        QFETCH(int, dripMs);
        QFETCH(QString, message);
        Setup setup;
        setup.release.assetHangs = hang;
        setup.release.assetDripMs = dripMs;
        // The asset is the launcher plus a comment line of 2000 'x', above 2000 bytes, so it
        // passes the 1024 byte cap in "too large" and takes seconds at a slow drip.
        setup.release.asset = ReleaseServer::launcherScript() + '#' + QByteArray(2000, 'x') + '\n';
        InstallerLimits limits;
        if (dripMs == 0) {
            // 300 ms of silence ends the silent row quickly; the same 1024 bytes are printed as
            // "1.0 KB" in the message.
            limits.silence = std::chrono::milliseconds(300);
            limits.maxBytes = 1024;
        } else {
            // A grace far above what the server's own work (signing) may take on a busy
            // machine, and a least rate far above the server's.
            limits.minRate = 1000;
            limits.rateGrace = std::chrono::milliseconds(5000);
        }
        setup.installer.setLimits(limits);
        // The target starts broken, so only a finished, verified download would replace it, and
        // after each failure it must still be these bytes.
        writeScript(setup.target, kBrokenProgram);
        const QString error = failureOf(setup.installer.install(setup.target));
        QVERIFY2(error.startsWith(message), qPrintable(error));
        if (dripMs > 0)
            QVERIFY2(error.endsWith(QStringLiteral("yt-dlp_linux sent less than 1000 B a second)")),
                     qPrintable(error));
        QCOMPARE(readFile(setup.target), kBrokenProgram);
        QVERIFY(!QFileInfo::exists(setup.temporary));

        // A later installation runs afresh.
        setup.release.assetHangs = false;
        setup.release.assetDripMs = 0;
        // Back to default limits on the same installer: the next install succeeds, so nothing from
        // the failure is kept.
        setup.installer.setLimits(InstallerLimits());
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.asset);
    }

    void allFilesComeFromTheReleaseLatestNamed() {
        Setup setup;
        // With moveLatest the server's latest release changes during the run; the program
        // installed is release 1's, so every file came from the release resolved first.
        setup.release.moveLatest = true;
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.assetOf(1));
        QCOMPARE(setup.release.latestTag, 2); // resolved once
    }

    void updateKeepsThePreviousProgramAndTellsTheVersion() {
        Setup setup;
        // The old program reports 2000.01.01, older than the served one, so the install goes
        // ahead.
        const QByteArray old = "#!/bin/sh\necho 2000.01.01\n";
        writeScript(setup.target, old);
        QSignalSpy versions(&setup.installer, &EngineInstaller::installedVersionChanged);
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.asset);
        // The program replaced is kept as the .previous copy.
        QCOMPARE(readFile(setup.previous), old);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}"))
                     .match(setup.installer.installedVersion())
                     .hasMatch(),
                 qPrintable(setup.installer.installedVersion()));
        // installedVersionChanged is emitted once per successful install.
        QCOMPARE(versions.size(), 1);
    }

    // An engine older than the installed one is never installed, whether the release's name
    // or its program's own version tells; versions compare as numbers, field by field.
    void olderReleasesAreNotInstalled_data() {
        QTest::addColumn<QByteArray>("tag");       // the release's folder; "" for "v1"
        QTest::addColumn<QByteArray>("installed"); // the installed program's version
        QTest::addColumn<QString>("offered");      // the version named as older; "" to install
        // The system engine's real version is used by rows where only the downloaded program's own
        // output can decide.
        const QByteArray real = systemEngineVersion();
        QTest::addRow("older by its name")
            << QByteArray("2023.01.01") << QByteArray("2023.03.04") << QStringLiteral("2023.01.01");
        // The fourth field, a build number, is compared as well: .1 is older than .2.
        QTest::addRow("older by its build number")
            << QByteArray("2023.03.04.1") << QByteArray("2023.03.04.2")
            << QStringLiteral("2023.03.04.1");
        // As numbers 9 is below 10, so 2023.9.30 is older, though as text "9" sorts after "10".
        QTest::addRow("month and day as numbers")
            << QByteArray("2023.9.30") << QByteArray("2023.10.01") << QStringLiteral("2023.9.30");
        // The name equals the installed version, so it is not older; the program is downloaded,
        // and its own real version, older than 2099.01.01, decides.
        QTest::addRow("older program behind a newer name")
            << QByteArray("2099.01.01") << QByteArray("2099.01.01") << QString::fromUtf8(real);
        // With no tag the release is named "v1", which gives no version, so the program's output
        // decides.
        QTest::addRow("older program, name no version")
            << QByteArray() << QByteArray("2099.12.31") << QString::fromUtf8(real);
        QTest::addRow("newer") << QByteArray("2099.01.01") << QByteArray("2000.01.01") << QString();
        // The name is the real version with a fourth field .3, newer than the installed real
        // version.
        QTest::addRow("newer by its build number") << real + ".3" << real << QString();
        // An installed version that cannot be read as numbers does not stop the install.
        QTest::addRow("installed version unknown")
            << QByteArray("2000.01.01") << QByteArray("beta") << QString();
    }
    void olderReleasesAreNotInstalled() {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, installed);
        QFETCH(QString, offered);
        Setup setup;
        if (!tag.isEmpty())
            setup.release.tagNames.insert(1, tag);
        // The old program prints the row's installed version when asked.
        const QByteArray old = "#!/bin/sh\necho " + installed + "\n";
        writeScript(setup.target, old);
        QSignalSpy messages(&setup.installer, &EngineInstaller::message);
        await(setup.installer.install(setup.target));
        // An empty offered means the release is expected to be installed as usual.
        if (offered.isEmpty()) {
            QCOMPARE(readFile(setup.target), setup.release.asset);
            QCOMPARE(texts(messages), (QStringList{"Updating engine...", "Engine updated"}));
            return;
        }
        QCOMPARE(readFile(setup.target), old);
        QVERIFY(!QFileInfo::exists(setup.temporary));
        QVERIFY(!QFileInfo::exists(setup.previous));
        QCOMPARE(texts(messages),
                 (QStringList{"Updating engine...",
                              QStringLiteral("The engine release offered (") + offered +
                                  QStringLiteral(") is older than the installed one (") +
                                  QString::fromUtf8(installed) +
                                  QStringLiteral("); the installed engine was kept.")}));
        // After a refusal installedVersion reports the kept program's version.
        QCOMPARE(setup.installer.installedVersion(), QString::fromUtf8(installed));
        // Told by its name, the release was not even downloaded.
        if (!tag.isEmpty() && offered == QString::fromUtf8(tag))
            QCOMPARE(setup.release.assetRequests(), 0);
    }

    void restoresThePreviousProgramWhenTheInstalledOneBreaks_data() {
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<bool>("restored");
        // The good program prints a version; the broken one exits 1.
        const QByteArray good = "#!/bin/sh\necho 2001.02.03\n";
        QTest::addRow("broken, good previous") << kBrokenProgram << good << true;
        QTest::addRow("working") << good << kBrokenProgram << false;
        QTest::addRow("both broken") << kBrokenProgram << kBrokenProgram << false;
    }
    void restoresThePreviousProgramWhenTheInstalledOneBreaks() {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, previous);
        QFETCH(bool, restored);
        Setup setup;
        writeScript(setup.target, installed);
        writeScript(setup.previous, previous);
        // restoreIfBroken returns true only when the installed program fails and the .previous one
        // works; then the previous program is put back.
        QCOMPARE(await(setup.installer.restoreIfBroken(setup.target)), restored);
        QCOMPARE(readFile(setup.target), restored ? previous : installed);
        // installedVersion is empty only when the program left at the target is the broken one.
        QCOMPARE(setup.installer.installedVersion().isEmpty(),
                 restored ? false : installed == kBrokenProgram);
    }

    void noNetworkFailsWithTheClientError() {
        QTemporaryDir dir;
        // Port 9 on loopback refuses the connection, so the client's error is passed through
        // unchanged.
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        EngineInstaller installer;
        const QString error = failureOf(installer.install(dir.path() + QStringLiteral("/yt-dlp")));
        QVERIFY2(error.startsWith(QStringLiteral("ClientException: ")), qPrintable(error));
    }

    void leftoverTemporaryFileIsOverwrittenAndUpdatesRepeat() {
        Setup setup;
        writeScript(setup.target, "#!/bin/sh\n");
        // A leftover temporary of 100000 bytes from an earlier run must be overwritten, not
        // appended to or treated as an error.
        writeFile(setup.temporary, QByteArray(100000, 'x'));
        QSignalSpy messages(&setup.installer, &EngineInstaller::message);
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.asset);
        // The same release again: the list says the program is current, nothing is downloaded.
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.asset);
        QVERIFY(!QFileInfo::exists(setup.temporary));
        QCOMPARE(texts(messages), (QStringList{"Updating engine...", "Engine updated",
                                               "Updating engine...", "Engine updated"}));
        // Across both installs the asset was requested once: the second found the program current
        // and downloaded nothing, yet still emits both messages.
        QCOMPARE(setup.release.assetRequests(), 1);
    }

    void overlappingInstallsShareOneDownload_data() {
        QTest::addColumn<ReleaseServer::Mode>("mode");
        QTest::addRow("success") << ReleaseServer::Mode::Normal;
        QTest::addRow("failure") << ReleaseServer::Mode::WrongChecksum;
    }
    void overlappingInstallsShareOneDownload() {
        QFETCH(ReleaseServer::Mode, mode);
        Setup setup;
        setup.release.mode = mode;
        QSignalSpy finished(&setup.installer, &EngineInstaller::finished);
        // Both installs are started before either is awaited, so the second overlaps the first.
        QCoro::Task<> first = setup.installer.install(setup.target);
        QCoro::Task<> second = setup.installer.install(setup.target); // waits for the first
        const QString firstError = failureOf(std::move(first));
        const QString secondError = failureOf(std::move(second));
        // The second install reports the first one's outcome: the same error, or none on success.
        QCOMPARE(secondError, firstError);
        QCOMPARE(firstError.isEmpty(), mode == ReleaseServer::Mode::Normal);
        QCOMPARE(setup.release.assetRequests(), 1);
        // One shared run means one asset request and one finished signal for both calls.
        QCOMPARE(finished.size(), 1);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, giving the installer's network and process work an
// event loop.
QTEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
