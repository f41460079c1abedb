/*
 * Tests RunCookies, which gives each run its own copy of an exported Netscape cookie file inside a
 * run-cookies folder next to that file, and hands the copy to the engine as a --cookies argument.
 * The data-driven slot checks that a copy appears only when the file holds a cookie line. The copy
 * must have owner-only modes, and it must vanish when the object is destroyed while the exported
 * file stays untouched. Further slots check that two live instances get different copies, and that
 * a folder others could enter is narrowed to 0700.
 */
#include "engine/RunCookies.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

// A header with a blank line and no cookie lines counts as holding no cookie.
const QByteArray kHeader = "# Netscape HTTP Cookie File\n\n";

// Returns the permission bits, including setuid, setgid and sticky, read through stat. It returns
// -1 when stat fails, so a missing path never matches an expected mode.
int modeOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

class TestRunCookies : public QObject {
    Q_OBJECT
private slots:
    void passesCookiesOnlyWhenTheFileHoldsOne_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no exported file at all
        QTest::addColumn<bool>("passed");
        QTest::addRow("no file") << QByteArray() << false;
        QTest::addRow("header only") << kHeader << false;
        QTest::addRow("comments and blank lines") << kHeader + "# a comment\n   \n#another\n"
                                                  << false;
        QTest::addRow("one cookie") << kHeader + "example.com\tFALSE\t/\tFALSE\t0\tsid\tv1\n"
                                    << true;
        // A line starting with "#HttpOnly_" counts as a cookie even though other lines starting
        // with '#' are comments.
        QTest::addRow("only an HttpOnly cookie")
            << kHeader + "#HttpOnly_.example.com\tTRUE\t/\tTRUE\t1900000000\tsid\tv1\n"
            << true;
    }
    void passesCookiesOnlyWhenTheFileHoldsOne() {
        QFETCH(QByteArray, content);
        QFETCH(bool, passed);
        // A fresh temporary folder per row keeps copies from earlier rows out of the checks.
        QTemporaryDir support;
        if (!content.isEmpty())
            writeFile(RunCookies::exportedFile(support.path()), content);
        {
            // The inner scope ends the object's life before the checks below that the folder is
            // empty.
            RunCookies cookies(RunCookies::exportedFile(support.path()));
            if (!passed) {
                QCOMPARE(cookies.arguments(), QStringList());
                // When nothing is passed, not even the run-cookies folder is created.
                QVERIFY(!QFileInfo::exists(support.path() + QStringLiteral("/run-cookies")));
                return;
            }
            const QStringList arguments = cookies.arguments();
            QCOMPARE(arguments.size(), 2);
            QCOMPARE(arguments.first(), QStringLiteral("--cookies"));
            const QString copy = arguments.at(1);
            QCOMPARE(QFileInfo(copy).absolutePath(),
                     support.path() + QStringLiteral("/run-cookies"));
            // The copy is readable and writable by its owner only, and its folder is limited to
            // the owner.
            QCOMPARE(modeOf(copy), 0600);
            QCOMPARE(modeOf(QFileInfo(copy).absolutePath()), 0700);
            QVERIFY(readFile(copy) == content);
        }
        // Gone with the run; the exported file stays.
        QCOMPARE(QDir(support.path() + QStringLiteral("/run-cookies")).entryList(QDir::Files),
                 QStringList());
        QVERIFY(readFile(RunCookies::exportedFile(support.path())) == content);
    }

    void concurrentRunsGetTheirOwnCopies() {
        QTemporaryDir support;
        writeFile(RunCookies::exportedFile(support.path()),
                  kHeader + "example.com\tFALSE\t/\tFALSE\t0\tsid\tv1\n");
        // Held by pointer so the first instance can be destroyed mid-test while the second stays
        // alive.
        auto first = std::make_unique<RunCookies>(RunCookies::exportedFile(support.path()));
        RunCookies second(RunCookies::exportedFile(support.path()));
        const QString firstCopy = first->arguments().value(1);
        const QString secondCopy = second.arguments().value(1);
        QVERIFY(!firstCopy.isEmpty());
        QVERIFY(firstCopy != secondCopy);
        // The engine writes its jar back into its own copy only.
        writeFile(firstCopy, kHeader);
        // After only a header is written into the first copy, a new instance still finds a cookie
        // in the exported file, so that file was not changed.
        QVERIFY(RunCookies(RunCookies::exportedFile(support.path())).arguments().size() == 2);
        first.reset();
        // Destroying one instance removes only its own copy.
        QVERIFY(!QFileInfo::exists(firstCopy));
        QVERIFY(QFileInfo::exists(secondCopy));
    }

    void narrowsAFolderLeftOpen() {
        QTemporaryDir support;
        const QString folder = support.path() + QStringLiteral("/run-cookies");
        QVERIFY(QDir().mkdir(folder));
        // Sets mode 0705, letting others read and enter the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        writeFile(RunCookies::exportedFile(support.path()),
                  kHeader + "example.com\tFALSE\t/\tFALSE\t0\tsid\tv1\n");
        RunCookies cookies(RunCookies::exportedFile(support.path()));
        QCOMPARE(cookies.arguments().size(), 2);
        // Making the copy narrows the existing folder back to owner-only access.
        QCOMPARE(modeOf(folder), 0700);
    }
};

QTEST_GUILESS_MAIN(TestRunCookies)
#include "tst_runcookies.moc"
