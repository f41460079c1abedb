/*
 * Checks the Settings page against the parts it steers: what it stores through QSettings and a
 * later set of parts reads back, environment variables that override stored values and are
 * reported per setting, and which offered folders it accepts, with the reason given for each
 * refusal. Each test first sets a temporary home and empties the stored preferences, then builds
 * Parts, because new parts read the stored values when they are built. ReadOnly supplies the
 * unwritable folder the folder test needs and undoes the change when it goes out of scope.
 */
#include "app/SettingsScreen.h"

#include "TestSupport.h"
#include "app/SettingsSheets.h"
#include "base/Preferences.h"
#include "desktop/DesktopNotifier.h"
#include "download_manager/DownloadEngine.h"
#include "download_page/DownloadForm.h"
#include "download_page/LinkIntake.h"
#include "page_services/StatusLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The Settings page with the parts it steers, none of them started.
struct Parts {
    // Members are built in declaration order and the later ones take pointers to earlier ones, so
    // the engine and status line must come first; destruction runs in reverse, so the page goes
    // before anything it points to.
    DownloadEngine engine;
    StatusLine status{QStringLiteral("")};
    DownloadForm form{&engine, &status};
    LinkIntake intake{&form};
    DesktopNotifier notifier;
    SettingsSheets sheets{&status, [] { return QCoro::Task<>(); }};
    SettingsScreen page{&engine, &form, &intake, &notifier, &sheets, &status};
};

// The preferences start empty. (QSettings keeps the file it found first for the whole program,
// whatever home a later test sets.)
void clearPreferences() {
    // The organization and application names match the store read back directly in
    // settingsRoundTrip; sync writes the emptied store out before any Parts reads it.
    QSettings settings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"));
    settings.clear();
    settings.sync();
}

// Makes the folder read-only for as long as the object lives: a read-only file system for root
// (who may write to any folder whatever its mode), the mode for anyone else.
class ReadOnly {
public:
    // The path is kept as encoded bytes because mount and umount take C strings. Root gets a 64k
    // tmpfs mounted read-only over the folder, and m_mounted records whether that worked; anyone
    // else gets owner read and execute but no write.
    explicit ReadOnly(const QString &folder)
        : m_folder(QFile::encodeName(folder)) {
        if (geteuid() == 0)
            m_mounted =
                mount("vidlark-test", m_folder.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        else
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Undoes whichever change the constructor made: unmounts, or gives the owner write access
    // again so the temporary folder can be removed.
    ~ReadOnly() {
        if (m_mounted)
            umount(m_folder.constData());
        else
            QFile::setPermissions(QFile::decodeName(m_folder), QFileDevice::ReadOwner |
                                                                   QFileDevice::WriteOwner |
                                                                   QFileDevice::ExeOwner);
    }
    // Copying is deleted so that only one object undoes the change; a copy would unmount or reset
    // the mode a second time.
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    // False only when running as root and the mount failed, since then nothing stops root from
    // writing to the folder.
    bool works() const { return m_mounted || geteuid() != 0; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Every setting changed on the page is stored, and the next start (new parts, a new engine)
    // reads it back; values out of range are brought into it or refused.
    void settingsRoundTrip() {
        TempHome home;
        clearPreferences();
        QTemporaryDir chosen;
        {
            Parts first;
            // The built-in defaults apply because clearPreferences emptied the store.
            QCOMPARE(first.page.parallelDownloads(), 4);
            QCOMPARE(first.page.speedLimitKiB(), 0);
            QCOMPARE(first.page.defaultQuality(), QStringLiteral("360"));
            QVERIFY(first.page.clipboardSuggestion());
            QVERIFY(first.page.notifications());
            QVERIFY(!first.page.folderChosen());

            // 40 is above the allowed range and is brought down to 16, as checked below.
            first.page.setParallelDownloads(40);
            first.page.setSpeedLimitKiB(512);
            // The refused value changes nothing, so the following valid choice is the one that is
            // stored.
            first.page.setDefaultQuality(QStringLiteral("999")); // not a choice: refused
            first.page.setDefaultQuality(QStringLiteral("1080"));
            first.page.setClipboardSuggestion(false);
            first.page.setNotifications(false);
            // An empty reason means the folder was taken.
            QCOMPARE(first.page.chooseFolder(QUrl::fromLocalFile(chosen.path())), QString());
            QCOMPARE(first.page.parallelDownloads(), 16);
            QCOMPARE(first.engine.downloadFolder(), chosen.path());
        }
        // The first parts were destroyed when the block closed, so everything read here comes from
        // the store.
        Parts next;
        QCOMPARE(next.page.parallelDownloads(), 16);
        QCOMPARE(next.page.speedLimitKiB(), 512);
        QCOMPARE(next.page.defaultQuality(), QStringLiteral("1080"));
        QVERIFY(!next.page.clipboardSuggestion());
        QVERIFY(!next.page.notifications());
        QVERIFY(next.page.folderChosen());
        QCOMPARE(next.page.folderPath(), chosen.path());
        QCOMPARE(next.engine.downloadFolder(), chosen.path());
        // Stored beside the bridge address.
        QCOMPARE(QSettings(QStringLiteral("Vidlark"), QStringLiteral("Vidlark"))
                     .value(QStringLiteral("speedLimitKiB"))
                     .toInt(),
                 512);

        // Back to the built-in folder, which stays the engine's downloads folder.
        next.page.setDefaultFolder(home.path() + QStringLiteral("/downloads"));
        // After the reset the engine holds an empty folder, and the page shows the built-in path
        // that was set just before.
        next.page.resetFolder();
        QVERIFY(!next.page.folderChosen());
        QCOMPARE(next.engine.downloadFolder(), QString());
        QCOMPARE(Preferences::downloadFolder(), QString());
        QCOMPARE(next.page.folderPath(), home.path() + QStringLiteral("/downloads"));
    }

    // An administrator's or a test's environment wins over what is stored, and the page says
    // which variable fixes the setting.
    void environmentOverridesWin() {
        TempHome home;
        clearPreferences();
        QTemporaryDir stored;
        QTemporaryDir fixed;
        {
            Parts parts;
            QCOMPARE(parts.page.chooseFolder(stored.path()), QString());
            parts.page.setParallelDownloads(8);
            parts.page.setNotifications(false);
        }
        // Set only after the stored values were written, so each variable has to win over a value
        // that is already stored.
        ScopedEnv folder("VIDLARK_DOWNLOAD_FOLDER", fixed.path().toUtf8());
        ScopedEnv parallel("VIDLARK_MAX_PARALLEL_DOWNLOADS", "1");
        ScopedEnv speed("VIDLARK_SPEED_LIMIT_KIB", "64");
        ScopedEnv quality("VIDLARK_DEFAULT_QUALITY", "audio");
        ScopedEnv notifications("VIDLARK_NOTIFICATIONS", "on");
        Parts parts;
        QCOMPARE(parts.page.folderPath(), fixed.path());
        QCOMPARE(parts.engine.downloadFolder(), fixed.path());
        QCOMPARE(parts.page.parallelDownloads(), 1);
        QCOMPARE(parts.page.speedLimitKiB(), 64);
        QCOMPARE(parts.page.defaultQuality(), QStringLiteral("audio"));
        QVERIFY(parts.page.notifications());
        // fixedBy lists only the settings whose variable is set; no clipboard variable is set
        // here.
        QVERIFY(!parts.page.fixedBy().contains(QStringLiteral("clipboard")));
        QCOMPARE(parts.page.fixedBy().value(QStringLiteral("parallel")).toString(),
                 QStringLiteral("VIDLARK_MAX_PARALLEL_DOWNLOADS"));
        // The refusal names the variable, and the engine keeps the fixed folder.
        QCOMPARE(parts.page.chooseFolder(stored.path()),
                 QStringLiteral("The folder is set by VIDLARK_DOWNLOAD_FOLDER."));
        QCOMPARE(parts.engine.downloadFolder(), fixed.path());
        // Setters for fixed settings are ignored; the environment values stay.
        parts.page.setParallelDownloads(5);
        parts.page.setSpeedLimitKiB(0);
        QCOMPARE(parts.page.parallelDownloads(), 1);
        QCOMPARE(parts.page.speedLimitKiB(), 64);
    }

    // A folder is taken only when finished downloads can be written into it; a refusal says
    // why and changes nothing.
    void choosingAFolder_data() {
        // "=" passes the rest unchanged, "url:" turns the rest under the temporary folder into a
        // file URL, and anything else is joined to the temporary folder.
        QTest::addColumn<QString>("offered"); // relative to a temporary folder, or as it stands
        QTest::addColumn<QString>("problem"); // the start of the reason; empty when taken
        QTest::addRow("folder") << "videos"
                                << "";
        QTest::addRow("folder as a file: URL") << "url:videos"
                                               << "";
        // Accepted with the climb resolved: the expected stored path is the plain videos folder.
        QTest::addRow("folder through a climb") << "videos/../videos"
                                                << "";
        QTest::addRow("relative path") << "=videos"
                                       << "The folder must be given by its full path";
        QTest::addRow("missing") << "gone"
                                 << "The folder does not exist";
        QTest::addRow("a file") << "clip.mp4"
                                << "This is a file, not a folder";
        QTest::addRow("read-only") << "read-only"
                                   << "The folder cannot be written to";
        // Both paths lie inside the built-in downloads folder set on the page before the offer is
        // made.
        QTest::addRow("the working folders") << "downloads/.parts"
                                             << "This folder holds unfinished downloads";
        QTest::addRow("one job's working folder") << "downloads/.parts/17"
                                                  << "This folder holds unfinished downloads";
        QTest::addRow("web address") << "=https://example.com/x"
                                     << "Only a folder on this computer can be chosen";
    }
    void choosingAFolder() {
        QFETCH(QString, offered);
        QFETCH(QString, problem);
        TempHome home;
        clearPreferences();
        QTemporaryDir dir;
        // mkpath also creates downloads and downloads/.parts on the way to 17.
        for (const char *name : {"videos", "read-only", "downloads/.parts/17", "earlier"})
            QVERIFY(QDir().mkpath(dir.filePath(QString::fromUtf8(name))));
        writeFile(dir.filePath(QStringLiteral("clip.mp4")), "x");
        // Created before the parts and kept until the test ends, so the check sees the folder as
        // unwritable.
        ReadOnly readOnly(dir.filePath(QStringLiteral("read-only")));
        if (!readOnly.works())
            QSKIP("cannot make a read-only folder here");

        Parts parts;
        parts.page.setDefaultFolder(dir.filePath(QStringLiteral("downloads")));
        // A valid earlier choice, so a refused offer can be seen to leave it in place in both the
        // engine and the stored preferences.
        QCOMPARE(parts.page.chooseFolder(dir.filePath(QStringLiteral("earlier"))), QString());
        QVariant offer;
        if (offered.startsWith(u'='))
            offer = offered.mid(1);
        else if (offered.startsWith(QStringLiteral("url:")))
            offer = QUrl::fromLocalFile(dir.filePath(offered.mid(4)));
        else
            offer = dir.filePath(offered);

        // chooseFolder takes a QVariant holding either a path string or a QUrl.
        const QString reason = parts.page.chooseFolder(offer);
        QVERIFY2(problem.isEmpty() ? reason.isEmpty() : reason.startsWith(problem),
                 qPrintable(reason));
        QCOMPARE(parts.page.folderProblem(), reason);
        const QString expected =
            dir.filePath(problem.isEmpty() ? QStringLiteral("videos") : QStringLiteral("earlier"));
        QCOMPARE(parts.engine.downloadFolder(), expected);
        QCOMPARE(Preferences::downloadFolder(), expected);
        // A refusal is also shown on the status line.
        if (!problem.isEmpty())
            QVERIFY(parts.status.text().contains(reason));
        // Nothing was left behind by the check.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("videos")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Choosing the built-in folder itself is going back to it.
    void choosingTheBuiltInFolderResetsTheChoice() {
        TempHome home;
        clearPreferences();
        QTemporaryDir dir;
        QTemporaryDir other;
        Parts parts;
        parts.page.setDefaultFolder(dir.path());
        QCOMPARE(parts.page.chooseFolder(other.path()), QString());
        QVERIFY(parts.page.folderChosen());
        // The built-in folder plus "/." names the same folder, so it counts as going back to it:
        // nothing is chosen any more and the engine folder is empty.
        QCOMPARE(parts.page.chooseFolder(QString(dir.path() + QStringLiteral("/."))), QString());
        QVERIFY(!parts.page.folderChosen());
        QCOMPARE(parts.engine.downloadFolder(), QString());
        // The sheets and the page must show the same label for the folder.
        QCOMPARE(parts.sheets.folderLabel(), parts.page.folderLabel());
    }
};

// Runs the tests under a QCoreApplication; no window is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
