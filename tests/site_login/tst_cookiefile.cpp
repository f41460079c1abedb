/*
 * Tests netscapeCookieText, which renders QNetworkCookies as tab-separated cookie-file lines under
 * a fixed header, and writeCookieFile, which puts such text at a path. Data rows pair one cookie
 * with its expected line, or with an empty line when the cookie must be left out. Lines are
 * compared first with values masked, so a failing QCOMPARE prints only the other fields. A second
 * check then compares them whole without printing. The writing tests check that content is
 * replaced, the mode is 0600, no stray file is left, and a failure names the path but not the
 * content.
 */
#include "site_login/CookieFile.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Each value is "v-" plus the name, so expected lines can be written out in full.
QNetworkCookie cookie(const QByteArray &name, const QString &domain, const QString &path = {}) {
    QNetworkCookie made(name, "v-" + name);
    made.setDomain(domain);
    made.setPath(path);
    return made;
}

// The cookie lines of a cookie file, without the header.
QList<QByteArray> linesOf(const QByteArray &text) {
    // Blank lines and header comments are dropped. "#HttpOnly_" lines are kept, because that
    // prefix marks a cookie line rather than a comment.
    QList<QByteArray> lines = text.split('\n');
    lines.removeIf([](const QByteArray &line) {
        return line.isEmpty() || (line.startsWith('#') && !line.startsWith("#HttpOnly_"));
    });
    return lines;
}

// The lines with each value masked: what a failing comparison may print.
QList<QByteArray> masked(QList<QByteArray> lines) {
    for (QByteArray &line : lines)
        line = line.left(line.lastIndexOf('\t') + 1) + "<value>";
    return lines;
}

} // namespace

class TestCookieFile : public QObject {
    Q_OBJECT
private slots:
    void linesInTheNetscapeFormat_data() {
        QTest::addColumn<QNetworkCookie>("input");
        QTest::addColumn<QByteArray>("line"); // empty: left out
        // A domain without a leading dot gives FALSE in the second field, and a session cookie is
        // written with expiry 0.
        QTest::addRow("host-only session cookie")
            << cookie("sid", QStringLiteral("example.com"), QStringLiteral("/"))
            << QByteArray("example.com\tFALSE\t/\tFALSE\t0\tsid\tv-sid");
        // A leading dot gives TRUE for subdomains. A missing path is written as "/", secure gives
        // TRUE in the fourth field, and the expiry is in whole seconds.
        QNetworkCookie persistent = cookie("keep", QStringLiteral(".example.com"));
        persistent.setExpirationDate(QDateTime::fromSecsSinceEpoch(1900000000));
        persistent.setSecure(true);
        QTest::addRow("persistent secure cookie for subdomains, no path")
            << persistent << QByteArray(".example.com\tTRUE\t/\tTRUE\t1900000000\tkeep\tv-keep");
        QNetworkCookie httpOnly =
            cookie("tok", QStringLiteral("a.example.com"), QStringLiteral("/account"));
        // HttpOnly is marked by the prefix before the domain, not by a field of its own.
        httpOnly.setHttpOnly(true);
        QTest::addRow("HttpOnly cookie")
            << httpOnly
            << QByteArray("#HttpOnly_a.example.com\tFALSE\t/account\tFALSE\t0\ttok\tv-tok");
        // Expiry 0 would read back as a session cookie, so a cookie expiring at the epoch is
        // expected as 1.
        QNetworkCookie epoch = cookie("old", QStringLiteral("example.com"), QStringLiteral("/"));
        epoch.setExpirationDate(QDateTime::fromSecsSinceEpoch(0));
        QTest::addRow("persistent cookie never reads as a session one")
            << epoch << QByteArray("example.com\tFALSE\t/\tFALSE\t1\told\tv-old");
        // A tab in the value would add a field, so this cookie is expected to be left out.
        QNetworkCookie tab = cookie("t", QStringLiteral("example.com"));
        tab.setValue("a\tb");
        QTest::addRow("tab in the value") << tab << QByteArray();
        QNetworkCookie newline = cookie("n", QStringLiteral("example.com"));
        // A line break followed by a full cookie line would otherwise become a second line of its
        // own, so this cookie is also left out.
        newline.setValue("a\nexample.org\tFALSE\t/\tFALSE\t0\tx\ty");
        QTest::addRow("line break in the value") << newline << QByteArray();
        // A cookie with no domain cannot be written as a line, so it is left out too.
        QTest::addRow("no domain") << cookie("d", QString()) << QByteArray();
    }
    void linesInTheNetscapeFormat() {
        QFETCH(QNetworkCookie, input);
        QFETCH(QByteArray, line);
        const QByteArray text = netscapeCookieText({input});
        QVERIFY(text.startsWith("# Netscape HTTP Cookie File\n"));
        const QList<QByteArray> expected =
            line.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{line};
        QCOMPARE(masked(linesOf(text)), masked(expected));
        // Values are compared only after the masked check passed, and the failure message never
        // prints them.
        QVERIFY2(linesOf(text) == expected, "the cookie values differ");
    }

    void writesTheWholeFileOwnerOnly() {
        QTemporaryDir dir;
        // The "support" folder does not exist yet, so the write must create it.
        const QString path = dir.path() + QStringLiteral("/support/site-cookies.txt");
        writeCookieFile(path, "first\n");
        // The second write must replace the first content entirely, not append to it.
        writeCookieFile(path, "second\n");
        QCOMPARE(readFile(path), QByteArray("second\n"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The 07777 mask keeps all permission bits, including setuid, setgid and sticky, so any of
        // them set would fail the 0600 check.
        QCOMPARE(static_cast<int>(info.st_mode & 07777), 0600);
        // Nothing but the file is left behind.
        QCOMPARE(QDir(dir.path() + QStringLiteral("/support")).entryList(QDir::Files),
                 QStringList{QStringLiteral("site-cookies.txt")});
    }

    // A plain file stands where a folder must go, so the write fails. The failure text must carry
    // the exception prefix and the path, but never the written content.
    void failureNamesThePathOnly() {
        QTemporaryDir dir;
        const QString blocked = dir.path() + QStringLiteral("/blocked");
        writeFile(blocked, "a file where a folder should be");
        try {
            writeCookieFile(blocked + QStringLiteral("/site-cookies.txt"), "secret-value\n");
            QFAIL("writing under a file succeeded");
        } catch (const Failure &failure) {
            QVERIFY2(failure.text().startsWith(QStringLiteral("FileSystemException: ")),
                     qPrintable(failure.text()));
            QVERIFY(failure.text().contains(blocked));
            QVERIFY(!failure.text().contains(QStringLiteral("secret-value")));
        }
    }
};

QTEST_GUILESS_MAIN(TestCookieFile)
#include "tst_cookiefile.moc"
