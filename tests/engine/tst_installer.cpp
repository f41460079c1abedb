#include "engine/EngineInstaller.h"

#include "Fixtures.h"
#include "engine/ProcessRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>

Q_DECLARE_METATYPE(ReleaseServer::Mode)
#include <QTest>

namespace {

// A release server and a folder to install into, with the settings pointing at the server.
struct Setup {
    QTemporaryDir dir;
    ReleaseServer release;
    ScopedEnv url{"VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8()};
    EngineInstaller installer;
    const QString target = dir.path() + QStringLiteral("/yt-dlp");
    const QString temporary = target + QStringLiteral(".download");
};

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
        QCOMPARE(texts(messages), (QStringList{"Updating engine...", "Engine updated"}));
        QVERIFY(QFileInfo(setup.target).isExecutable());
        QVERIFY(!QFileInfo::exists(setup.temporary));
        const ProcessOutcome version =
            await(runToCompletion(setup.target, {QStringLiteral("--version")}));
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}"))
                     .match(version.stdoutText)
                     .hasMatch(),
                 qPrintable(version.stdoutText));
    }

    void failuresLeaveTheOldProgramWhole_data() {
        QTest::addColumn<ReleaseServer::Mode>("mode");
        QTest::addColumn<QString>("message");
        QTest::addRow("404") << ReleaseServer::Mode::NotFound
                             << QStringLiteral("Exception: Engine update failed (404)");
        QTest::addRow("503") << ReleaseServer::Mode::Unavailable
                             << QStringLiteral("Exception: Engine update failed (503)");
        QTest::addRow("wrong checksum")
            << ReleaseServer::Mode::WrongChecksum
            << QStringLiteral("could not be verified (checksum mismatch)");
        QTest::addRow("no checksum list")
            << ReleaseServer::Mode::NoChecksumList << QStringLiteral("could not be verified");
        QTest::addRow("no checksum line") << ReleaseServer::Mode::NoChecksumLine
                                          << QStringLiteral("no checksum listed for yt-dlp_linux");
        QTest::addRow("truncated body")
            << ReleaseServer::Mode::Truncated << QStringLiteral("Exception");
    }
    void failuresLeaveTheOldProgramWhole() {
        QFETCH(ReleaseServer::Mode, mode);
        QFETCH(QString, message);
        Setup setup;
        setup.release.mode = mode;
        QSignalSpy messages(&setup.installer, &EngineInstaller::message);

        // Nothing in place yet: nothing is left behind.
        QString error = failureOf(setup.installer.install(setup.target));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(!QFileInfo::exists(setup.target));
        QVERIFY(!QFileInfo::exists(setup.temporary));
        QCOMPARE(texts(messages), QStringList{"Updating engine..."});

        // A program in place stays byte for byte.
        const QByteArray old = "#!/bin/sh\necho old engine\n";
        writeScript(setup.target, old);
        error = failureOf(setup.installer.install(setup.target));
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(readFile(setup.target), old);
        QVERIFY(!QFileInfo::exists(setup.temporary));
    }

    void noNetworkFailsWithTheClientError() {
        QTemporaryDir dir;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        EngineInstaller installer;
        const QString error = failureOf(installer.install(dir.path() + QStringLiteral("/yt-dlp")));
        QVERIFY2(error.startsWith(QStringLiteral("ClientException: ")), qPrintable(error));
    }

    void leftoverTemporaryFileIsOverwrittenAndUpdatesRepeat() {
        Setup setup;
        writeScript(setup.target, "#!/bin/sh\n");
        writeFile(setup.temporary, QByteArray(100000, 'x'));
        QSignalSpy messages(&setup.installer, &EngineInstaller::message);
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.asset);
        await(setup.installer.install(setup.target));
        QCOMPARE(readFile(setup.target), setup.release.asset);
        QVERIFY(!QFileInfo::exists(setup.temporary));
        QCOMPARE(texts(messages), (QStringList{"Updating engine...", "Engine updated",
                                               "Updating engine...", "Engine updated"}));
        QCOMPARE(setup.release.assetRequests(), 2);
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
        QCoro::Task<> first = setup.installer.install(setup.target);
        QCoro::Task<> second = setup.installer.install(setup.target); // waits for the first
        const QString firstError = failureOf(std::move(first));
        const QString secondError = failureOf(std::move(second));
        QCOMPARE(secondError, firstError);
        QCOMPARE(firstError.isEmpty(), mode == ReleaseServer::Mode::Normal);
        QCOMPARE(setup.release.assetRequests(), 1);
        QCOMPARE(finished.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
