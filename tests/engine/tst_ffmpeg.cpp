// Finding ffmpeg at start-up: the places looked at, their order, and the probe of each one.
#include "engine/FfmpegLocator.h"

#include "TestSupport.h"
#include "engine/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A shell script that answers only when its first argument is -version (anything else exits 2) and
// prints a first line in ffmpeg's own shape, so the locator's probe takes it for an ffmpeg of
// version "9.9-test", the word after "ffmpeg version ".
const QByteArray kFakeFfmpeg =
    "#!/bin/sh\n"
    "[ \"$1\" = -version ] || exit 2\n"
    "echo 'ffmpeg version 9.9-test Copyright (c) 2000-2099 the FFmpeg developers'\n"
    "echo 'built with a test'\n";

// The first of the usual install folders that holds an ffmpeg program; empty when none does.
QString firstInstalledFolder() {
    // The folders are tried in this order and the first with an executable regular file named
    // ffmpeg wins; with ffmpeg in both /opt/homebrew/bin and /usr/bin, the result is
    // /opt/homebrew/bin.
    for (const char *folder : {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin"}) {
        const QFileInfo program(QString::fromLatin1(folder) + QStringLiteral("/ffmpeg"));
        if (program.isFile() && program.isExecutable())
            return QString::fromLatin1(folder);
    }
    // An empty result makes the caller skip its test, as that test needs a real ffmpeg to fall
    // back on.
    return {};
}

} // namespace

class TestFfmpeg : public QObject {
    Q_OBJECT
private slots:
    void placesInOrderWithoutTheSetting() {
        // An empty setting leaves the locator to its own list of places.
        ScopedEnv setting("VIDLARK_FFMPEG_PATH", "");
        // PATH holds a relative entry, trailing slashes and repeats; the expected list keeps "/p1"
        // and "/p2" once each with a single slash, drops "relative/bin", and drops "/usr/bin"
        // because it is already among the install folders.
        ScopedEnv path("PATH", "/p1:relative/bin:/p2/:/usr/bin:/p1/");
        const QString app = QCoreApplication::applicationDirPath();
        // The order is the app's own folder, the given engine folder, the three install folders,
        // then PATH.
        QCOMPARE(FfmpegLocator::candidates(QStringLiteral("/support/bin")),
                 (QStringList{app + QStringLiteral("/ffmpeg"), "/support/bin/ffmpeg",
                              "/opt/homebrew/bin/ffmpeg", "/usr/local/bin/ffmpeg",
                              "/usr/bin/ffmpeg", "/p1/ffmpeg", "/p2/ffmpeg"}));
    }

    void theSettingIsTheOnlyPlace_data() {
        // The placeholder is replaced in the test itself because a temporary folder's path is
        // known only when the test runs.
        QTest::addColumn<QString>("setting"); // "<dir>" stands for an existing folder
        QTest::addColumn<QString>("expected");
        QTest::addRow("folder") << "<dir>"
                                << "<dir>/ffmpeg";
        // A trailing slash on a folder still gives one separator before "ffmpeg".
        QTest::addRow("folder with a slash") << "<dir>/"
                                             << "<dir>/ffmpeg";
        QTest::addRow("program") << "<dir>/ffmpeg"
                                 << "<dir>/ffmpeg";
        // A path that is not a folder is taken as the program itself, whatever its name.
        QTest::addRow("program of another name") << "<dir>/ffmpeg-7"
                                                 << "<dir>/ffmpeg-7";
        // A path that does not exist is kept as it is, as the only candidate.
        QTest::addRow("nowhere") << "/nowhere/at/all"
                                 << "/nowhere/at/all";
    }
    void theSettingIsTheOnlyPlace() {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        ScopedEnv value("VIDLARK_FFMPEG_PATH",
                        setting.replace(QStringLiteral("<dir>"), dir.path()).toUtf8());
        // The engine folder passed here is left out of the result whenever the setting is given.
        QCOMPARE(FfmpegLocator::candidates(QStringLiteral("/support/bin")),
                 QStringList{expected.replace(QStringLiteral("<dir>"), dir.path())});
    }

    // The engine's folder comes before the install folders and PATH.
    void theEngineFolderComesFirst() {
        ScopedEnv setting("VIDLARK_FFMPEG_PATH", "");
        QTemporaryDir engineDir;
        writeScript(engineDir.filePath(QStringLiteral("ffmpeg")), kFakeFfmpeg);
        const FfmpegProgram found = await(FfmpegLocator::find(engineDir.path()));
        QVERIFY(found.found());
        // For a program found in a folder, location is the folder, not the program's path.
        QCOMPARE(found.location, engineDir.path());
        QCOMPARE(found.version, QStringLiteral("9.9-test"));
    }

    // A candidate that is no working ffmpeg is passed over for the next one.
    void whatIsNotFfmpegIsPassedOver_data() {
        // An empty script is written by writeFile, which leaves the file without the executable
        // bit.
        QTest::addColumn<QByteArray>("script"); // empty: a file that is not executable
        // It prints a proper version line but exits 1, so the probe must check the exit status as
        // well as the output.
        QTest::addRow("fails") << QByteArray("#!/bin/sh\necho 'ffmpeg version 1'\nexit 1\n");
        QTest::addRow("another program") << QByteArray("#!/bin/sh\necho 'avconv version 1'\n");
        QTest::addRow("silent") << QByteArray("#!/bin/sh\n");
        // Without the time limit given to find, this candidate would hold the search for a minute.
        QTest::addRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 60\n");
        // The interpreter named does not exist, so the program cannot be started at all.
        QTest::addRow("cannot start") << QByteArray("#!/nowhere/sh\n");
        QTest::addRow("not executable") << QByteArray();
    }
    void whatIsNotFfmpegIsPassedOver() {
        QFETCH(QByteArray, script);
        const QString installed = firstInstalledFolder();
        if (installed.isEmpty())
            QSKIP("no ffmpeg in the usual install folders");
        ScopedEnv setting("VIDLARK_FFMPEG_PATH", "");
        QTemporaryDir engineDir;
        const QString program = engineDir.filePath(QStringLiteral("ffmpeg"));
        if (script.isEmpty())
            writeFile(program, kFakeFfmpeg);
        else
            writeScript(program, script);
        QElapsedTimer timer;
        timer.start();
        const FfmpegProgram found = await(FfmpegLocator::find(engineDir.path(), 10s));
        // 50 s leaves room above the 10 s limit while staying under the script's 60 s sleep.
        QVERIFY(timer.elapsed() < 50000); // a hanging candidate is given up
        QCOMPARE(found.location, installed);
        const ProcessOutcome real =
            await(runToCompletion(installed + QStringLiteral("/ffmpeg"), {"-version"}));
        // The expected version comes from the same parser run on the real program's output, so the
        // test holds whatever ffmpeg version is installed.
        QCOMPARE(found.version, FfmpegLocator::versionFrom(real.stdoutText));
        QVERIFY(!found.version.isEmpty());
    }

    void theSettingAlone() {
        QTemporaryDir dir;
        {
            // A program of another name is given to the engine by its own path.
            const QString program = dir.filePath(QStringLiteral("ffmpeg-custom"));
            writeScript(program, kFakeFfmpeg);
            ScopedEnv setting("VIDLARK_FFMPEG_PATH", program.toUtf8());
            // No engine folder is given, so only the setting can supply a candidate.
            const FfmpegProgram found = await(FfmpegLocator::find(QString()));
            // A program named by the setting is reported by its full path, not its folder.
            QCOMPARE(found.location, program);
            QCOMPARE(found.version, QStringLiteral("9.9-test"));
        }
        {
            // Pointing nowhere, it finds none, even with ffmpeg installed as usual.
            ScopedEnv setting("VIDLARK_FFMPEG_PATH", dir.filePath(QStringLiteral("none")).toUtf8());
            const FfmpegProgram found = await(FfmpegLocator::find(QString()));
            // The install folders are never tried once the setting is given, so nothing is found.
            QVERIFY(!found.found());
            QCOMPARE(found.version, QString());
        }
    }

    void versionFrom_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("version");
        // The version is the word after "ffmpeg version " on the first line, up to the next space,
        // however many lines follow.
        QTest::addRow("Debian") << "ffmpeg version 5.1.6-0+deb12u1 Copyright (c) 2000-2024 the "
                                   "FFmpeg developers\nbuilt with gcc 12\n"
                                << "5.1.6-0+deb12u1";
        QTest::addRow("Homebrew") << "ffmpeg version 7.1 Copyright (c) 2000-2024\n"
                                  << "7.1";
        QTest::addRow("git build") << "ffmpeg version N-113374-g1a2b3c4 Copyright\n"
                                   << "N-113374-g1a2b3c4";
        // The first line must start with "ffmpeg version"; another program's name gives an empty
        // version.
        QTest::addRow("another program") << "ffprobe version 7.1 Copyright\n"
                                         << "";
        // Only the first line is read, so a version line further down is ignored.
        QTest::addRow("not on the first line") << "hello\nffmpeg version 7.1\n"
                                               << "";
        QTest::addRow("empty") << ""
                               << "";
    }
    void versionFrom() {
        QFETCH(QString, output);
        QFETCH(QString, version);
        QCOMPARE(FfmpegLocator::versionFrom(output), version);
    }

    void noticeSaysHowToInstall() {
        const QString notice = FfmpegLocator::missingNotice();
#ifdef Q_OS_MACOS
        // The notice ends with the platform's install command: brew on macOS, apt elsewhere.
        QVERIFY(notice.endsWith(QStringLiteral("brew install ffmpeg")));
#else
        QVERIFY(notice.endsWith(QStringLiteral("sudo apt install ffmpeg")));
#endif
        QVERIFY(notice.startsWith(QStringLiteral("ffmpeg was not found")));
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, so the locator's processes and coroutines get an
// event loop without any GUI.
QTEST_GUILESS_MAIN(TestFfmpeg)
#include "tst_ffmpeg.moc"
