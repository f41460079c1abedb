// The Debian package that CPack makes from this build tree: what it installs, that its desktop
// entry and AppStream metadata pass the freedesktop validators and point at what it installs,
// and what it depends on.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The app id names the desktop entry, the metadata file and every icon, and it must equal the
// entry's Icon and the metadata's id.
const QString appId = QStringLiteral("app.vidlark.Vidlark");

struct Run {
    // -1 marks a process that did not start or did not exit normally.
    int exitCode = -1;
    QString output; // standard output and error together
};

// Runs a program to completion and returns its exit code and merged output; a failed start or a
// crash returns -1 with the error text, so checks can print the reason.
Run run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout of -1 waits with no limit, so a tool that hangs makes the test hang too.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {-1, program + QStringLiteral(": ") + process.errorString()};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

// The value of `key` in the main group of a desktop entry.
QString desktopValue(const QString &entry, const QString &key) {
    // Multiline mode makes ^ and $ match each line, and the key is escaped; "Icon" matches only a
    // line starting with "Icon=", not one with "IconX=". The first matching line in the file is
    // the one taken.
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral("=(.*)$"),
                                  QRegularExpression::MultilineOption);
    // A key that is missing gives an empty string.
    return line.match(entry).captured(1).trimmed();
}

} // namespace

class TestPackage : public QObject {
    Q_OBJECT
private:
    // Holds the package and its unpacked tree, and is removed together with them when the test
    // object goes.
    QTemporaryDir work;
    QString root; // the package's files, unpacked
    // Bare package names from the Depends field, with version limits and alternative separators
    // removed.
    QStringList depends;

    QString installed(const QString &path) const { return root + QLatin1Char('/') + path; }

private slots:
    void initTestCase() {
        QVERIFY(work.isValid());
        // Both macros expand to string literals, so the config path is joined at compile time.
        const Run cpack =
            run(QStringLiteral(CPACK_COMMAND),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(VIDLARK_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
                 work.path()});
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.output));
        const QStringList debs = QDir(work.path()).entryList({QStringLiteral("*.deb")});
        // Exactly one package must be built; the checks below read only that one.
        QCOMPARE(debs.size(), 1);
        const QString deb = work.filePath(debs.first());

        root = work.filePath(QStringLiteral("root"));
        // `-x` unpacks the file tree into `root` without installing anything.
        const Run unpack = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.output));
        const Run field =
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        QVERIFY2(field.exitCode == 0, qPrintable(field.output));
        // "a (>= 1), b | c" lists a, b and c.
        for (const QString &item : field.output.split(QRegularExpression(QStringLiteral("[,|]"))))
            depends << item.section(QLatin1Char('('), 0, 0).trimmed();
        // This drops empty items, such as one left by an empty field.
        depends.removeAll(QString());
    }

    void installsTheAppWithItsDesktopFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("iconSize"); // 0: not an icon
        QTest::addRow("executable") << QStringLiteral("usr/bin/vidlark") << 0;
        QTest::addRow("Site Login's web engine")
            << QStringLiteral("usr/lib/vidlark/libvidlark_site_web.so") << 0;
        QTest::addRow("desktop entry")
            << QStringLiteral("usr/share/applications/%1.desktop").arg(appId) << 0;
        QTest::addRow("AppStream metadata")
            << QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(appId) << 0;
        // One row per hicolor size, each checked for its file and its pixel size.
        for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
            QTest::addRow("icon %dx%d", size, size)
                << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(appId)
                << size;
        }
    }
    void installsTheAppWithItsDesktopFiles() {
        QFETCH(QString, path);
        QFETCH(int, iconSize);
        QVERIFY2(QFile::exists(installed(path)), qPrintable(path));
        // An unreadable image has a null size, so the comparison fails.
        if (iconSize > 0)
            QCOMPARE(QImage(installed(path)).size(), QSize(iconSize, iconSize));
    }

    void executableIsExecutable() {
        QVERIFY(QFileInfo(installed(QStringLiteral("usr/bin/vidlark"))).isExecutable());
    }

    void desktopEntryIsValidAndStartsTheInstalledApp() {
        const QString path =
            installed(QStringLiteral("usr/share/applications/%1.desktop").arg(appId));
        const Run validate = run(QStringLiteral("desktop-file-validate"), {path});
        // Warnings print output too, so the entry must pass with no messages at all.
        QVERIFY2(validate.exitCode == 0 && validate.output.isEmpty(), qPrintable(validate.output));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(file.readAll());
        // Only the first word of Exec is kept, so field codes such as %U do not change the program
        // that is looked up under usr/bin.
        const QString program = desktopValue(entry, QStringLiteral("Exec")).section(u' ', 0, 0);
        QVERIFY2(QFile::exists(installed(QStringLiteral("usr/bin/") + program)),
                 qPrintable(program));
        // The icon is named by the app id, so the theme finds the installed hicolor icons.
        QCOMPARE(desktopValue(entry, QStringLiteral("Icon")), appId);
    }

    void metadataIsValidAndNamesTheInstalledApp() {
        const QString path =
            installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(appId));
        // `--no-net` keeps validation offline, and `--strict` also fails on warnings.
        const Run validate = run(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                  QStringLiteral("--strict"), path});
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.output));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString id, launchable, binary;
        // For each element name, the last one read wins, wherever it is nested.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"id")
                id = xml.readElementText();
            else if (xml.name() == u"launchable")
                launchable = xml.readElementText();
            else if (xml.name() == u"binary")
                binary = xml.readElementText();
        }
        // A parse error would leave the fields partly read, so it is checked before they are used.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, appId);
        // The launchable desktop id and the binary must name files that are actually in the
        // package.
        QVERIFY(QFile::exists(installed(QStringLiteral("usr/share/applications/") + launchable)));
        QVERIFY(QFile::exists(installed(QStringLiteral("usr/bin/") + binary)));
    }

    void dependsOnWhatTheAppRuns_data() {
        QTest::addColumn<QString>("package");
        // Linked libraries, found by dpkg-shlibdeps.
        QTest::newRow("Qt core") << QStringLiteral("libqt6core6");
        QTest::newRow("Qt WebEngine") << QStringLiteral("libqt6webenginequick6");
        // Loaded or run without linking.
        QTest::newRow("Material controls") << QStringLiteral("qml6-module-qtquick-controls");
        QTest::newRow("QML layouts") << QStringLiteral("qml6-module-qtquick-layouts");
        QTest::newRow("web view QML") << QStringLiteral("qml6-module-qtwebengine");
        QTest::newRow("player QML") << QStringLiteral("qml6-module-qtmultimedia");
        QTest::newRow("media decoding") << QStringLiteral("gstreamer1.0-plugins-good");
        QTest::newRow("streamed previews") << QStringLiteral("gstreamer1.0-plugins-bad");
        QTest::newRow("font") << QStringLiteral("fonts-roboto");
        QTest::newRow("URL and file opener") << QStringLiteral("xdg-utils");
        QTest::newRow("video and audio merging") << QStringLiteral("ffmpeg");
    }
    void dependsOnWhatTheAppRuns() {
        QFETCH(QString, package);
        QVERIFY2(depends.contains(package), qPrintable(depends.join(u", ")));
    }

    // A misspelt name would make the package uninstallable. Every dependency is installed here,
    // where the app's own dependencies are.
    void dependsOnlyOnRealPackages() {
        // An empty list would make the loop below pass without checking anything.
        QVERIFY(!depends.isEmpty());
        for (const QString &package : std::as_const(depends)) {
            // `-W` with this format prints the package's status; for an unknown name the error
            // goes into the merged output, so the text check fails.
            const Run query = run(QStringLiteral("dpkg-query"),
                                  {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), package});
            QVERIFY2(query.output.contains(QStringLiteral("install ok installed")),
                     qPrintable(package + QStringLiteral(": ") + query.output));
        }
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
