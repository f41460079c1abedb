#include "download_manager/DownloadEngine.h"

#include "Fixtures.h"
#include "IdleEngine.h"
#include "engine/ProcessRunner.h"

#include <QFileInfo>
#include <QSignalSpy>

Q_DECLARE_METATYPE(ReleaseServer::Mode)
#include <QTest>

class TestInstaller : public QObject {
    Q_OBJECT
private slots:
    void firstStartInstallsAVerifiedRealEngine() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        IdleEngine engine;
        QSignalSpy messages(&engine, &DownloadEngine::message);
        await(engine.initialize());
        QStringList texts;
        for (const auto &args : messages)
            texts << args.at(0).toString();
        QCOMPARE(texts,
                 (QStringList{"Updating engine...", "Engine updated", "Local engine ready"}));
        const QFileInfo program(engine.engineFile());
        QVERIFY(program.isExecutable());
        QVERIFY(!QFileInfo::exists(engine.engineFile() + QStringLiteral(".download")));
        const ProcessOutcome version =
            await(runToCompletion(engine.engineFile(), {QStringLiteral("--version")}));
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
        TempHome home;
        ReleaseServer release;
        release.mode = mode;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());

        // First start: nothing to fall back on, start-up fails with the reason.
        {
            IdleEngine engine;
            const QString error = failureOf(engine.initialize());
            QVERIFY2(error.contains(message), qPrintable(error));
            QVERIFY(!QFileInfo::exists(engine.engineFile()));
            QVERIFY(!QFileInfo::exists(engine.engineFile() + QStringLiteral(".download")));
        }
        // Later: the program in place stays byte for byte.
        const QByteArray old = "#!/bin/sh\necho old engine\n";
        placeEngine(home.supportDir(), old);
        IdleEngine engine;
        await(engine.initialize());
        const QString error = failureOf(engine.fetchEngine());
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(readFile(engine.engineFile()), old);
        QVERIFY(!QFileInfo::exists(engine.engineFile() + QStringLiteral(".download")));
    }

    void noNetworkFailsWithTheClientError() {
        TempHome home;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", "http://127.0.0.1:9/yt-dlp_linux");
        IdleEngine engine;
        const QString error = failureOf(engine.initialize());
        QVERIFY2(error.startsWith(QStringLiteral("ClientException: ")), qPrintable(error));
    }

    void leftoverTemporaryFileIsOverwrittenAndUpdatesRepeat() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        writeFile(home.supportDir() + QStringLiteral("/bin/yt-dlp.download"),
                  QByteArray(100000, 'x'));
        IdleEngine engine;
        QSignalSpy background(&engine, &DownloadEngine::fetchFinished);
        await(engine.initialize());
        QVERIFY(background.wait(20000));
        QCOMPARE(readFile(engine.engineFile()), release.asset);
        QSignalSpy messages(&engine, &DownloadEngine::message);
        await(engine.fetchEngine());
        await(engine.fetchEngine());
        QCOMPARE(readFile(engine.engineFile()), release.asset);
        QCOMPARE(messages.count(), 4);
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Engine updated"));
    }

    void overlappingUpdatesShareOneDownload() {
        TempHome home;
        ReleaseServer release;
        ScopedEnv url("VIDLARK_ENGINE_RELEASE_URL", release.assetUrl().toUtf8());
        placeEngine(home.supportDir(), "#!/bin/sh\n");
        IdleEngine engine;
        await(engine.initialize());  // starts a background update
        await(engine.fetchEngine()); // waits for it and shares its outcome
        QCOMPARE(release.assetRequests(), 1);
        QCOMPARE(readFile(engine.engineFile()), release.asset);
    }
};

QTEST_GUILESS_MAIN(TestInstaller)
#include "tst_installer.moc"
