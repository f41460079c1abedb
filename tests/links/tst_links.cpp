/*
 * Tests finding links in free text. extractLinks() returns normalised links (scheme added, lower
 * case, default port dropped, repeats removed, first-seen order), and the table pins these rules
 * down with examples. findLinkCandidates(), the scanner beneath it, is compared span for span with
 * referenceLinkSpans() on thousands of random texts. It is also checked to stay quick on long
 * texts built to make a backtracking pattern slow.
 */
#include "LinkReference.h"
#include "links/LinkExtractor.h"

#include <QRandomGenerator>
#include <QTest>

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    void extractLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::addRow("empty") << QString() << QStringList();
        QTest::addRow("words only")
            << QStringLiteral("just some words, no links.") << QStringList();
        QTest::addRow("sentence punctuation")
            << QStringLiteral("see (https://example.com/watch?v=1). and \"https://a.org/x\", ok")
            << QStringList{"https://example.com/watch?v=1", "https://a.org/x"};
        // Without a scheme, a bare domain counts only when its ending is on the list: com
        // qualifies here, de does not. Written with a scheme, any ending is kept.
        QTest::addRow("bare domain with listed ending")
            << QStringLiteral("go to video.example.com/clip and vimeo.com")
            << QStringList{"https://video.example.com/clip", "https://vimeo.com"};
        QTest::addRow("bare domain with other ending")
            << QStringLiteral("example.de/page") << QStringList();
        QTest::addRow("other ending with scheme")
            << QStringLiteral("http://example.de/page") << QStringList{"http://example.de/page"};
        // All three spellings normalise to the same lower-case https link, so only one is kept.
        QTest::addRow("www and repeats after normalising")
            << QStringLiteral(
                   "www.Example.com/a https://www.example.com/a HTTPS://WWW.EXAMPLE.COM/a")
            << QStringList{"https://www.example.com/a"};
        // A run of + words or %20 pieces at the end of a link is cut off, while a + followed by
        // more path after a slash stays.
        QTest::addRow("plus and encoded space tails")
            << QStringLiteral("https://x.com/search?q=cats+and+dogs https://y.com/a%20b%20c")
            << QStringList{"https://x.com/search?q=cats", "https://y.com/a"};
        QTest::addRow("plus before a separator stays")
            << QStringLiteral("https://x.com/a+b/c") << QStringList{"https://x.com/a+b/c"};
        // A link with user info before the host is dropped entirely.
        QTest::addRow("user info")
            << QStringLiteral("https://user:pw@example.com/x") << QStringList();
        // A comma inside a link does not split it, so the whole text is one link.
        QTest::addRow("two links joined by a comma")
            << QStringLiteral("https://a.com/x,https://b.com/y")
            << QStringList{"https://a.com/x,https://b.com/y"};
        // Another scheme is rewritten to https.
        QTest::addRow("another scheme") << QStringLiteral("ftp://files.example.com/pub/a.zip")
                                        << QStringList{"https://files.example.com/pub/a.zip"};
        // Only the mail host after the @ is taken, as a bare domain.
        QTest::addRow("e-mail address") << QStringLiteral("write to me@mail.example.com today")
                                        << QStringList{"https://mail.example.com"};
        QTest::addRow("default port goes, others stay")
            << QStringLiteral("https://a.com:443/x http://b.com:80/ http://c.com:8080/z")
            << QStringList{"https://a.com/x", "http://b.com/", "http://c.com:8080/z"};
        // "b.com" and "b.com/" are different links; the repeated "b.com" is dropped and first-seen
        // order is kept.
        QTest::addRow("order of first appearance")
            << QStringLiteral("b.com a.com b.com/ b.com")
            << QStringList{"https://b.com", "https://a.com", "https://b.com/"};
        // "com" must end the host label, so "example.community" gives nothing; the trailing full
        // stop after example.com is not part of the link.
        QTest::addRow("ending must end the label")
            << QStringLiteral("example.community and example.com.")
            << QStringList{"https://example.com"};
        // The whole chain of endings stays in the host.
        QTest::addRow("longest chain wins")
            << QStringLiteral("a.co.uk.be/path") << QStringList{"https://a.co.uk.be/path"};
        // Any of these characters ends a link, just as a plain space does.
        QTest::addRow("non-breaking space ends a link")
            << QStringLiteral("https://a.com/x\u00a0text") << QStringList{"https://a.com/x"};
        QTest::addRow("angle brackets")
            << QStringLiteral("<https://a.com/x>") << QStringList{"https://a.com/x"};
    }
    void extractLinks() {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        QCOMPARE(::extractLinks(text), links);
    }

    void scannerFindsWhatThePatternFinds() {
        static const QStringList pieces = {
            "http://", "https://", "HTTPS://", "www.",   "Www.",   "a",      "b-c",    "-",
            ".",       ".",        "com",      "co",     "be",     "COM",    "xyz",    "in",
            "ly",      "tv",       "io",       ":",      ":80",    "8080",   "/",      "?",
            "#",       ")",        ",",        ";",      "!",      "]",      "}",      " ",
            "\n",      "\t",       "\"",       "'",      "<",      ">",      "@",      "user",
            "+",       "%20",      "=",        "&",      "\u00e9", "\u00a0", "\u2003", "x.",
            "example", "ftp://",   "..",       ".com",   "com.",   "io.",    "sub.",   "9",
            "_",       "*",        "%",        "http:/", "h"};
        // The fixed seed makes every run produce the same 4000 texts, so a failure can be
        // repeated.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 4000; ++round) {
            QString text;
            // bounded(1, 24) excludes 24, so each text joins 1 to 23 pieces.
            const int count = random.bounded(1, 24);
            for (int i = 0; i < count; ++i)
                text += pieces.at(random.bounded(pieces.size()));
            const auto expected = referenceLinkSpans(text);
            const auto actual = findLinkCandidates(text);
            // On a mismatch, the half-open spans [start,end) of both sides are printed, the
            // scanner's first.
            if (actual != expected) {
                QString shown;
                for (const auto &[s, e] : actual)
                    shown += QStringLiteral("[%1,%2) ").arg(s).arg(e);
                shown += QStringLiteral(" vs ");
                for (const auto &[s, e] : expected)
                    shown += QStringLiteral("[%1,%2) ").arg(s).arg(e);
                QFAIL(qPrintable(QStringLiteral("text <%1>: %2").arg(text, shown)));
            }
        }
    }

    void longHostileTextsStayLinear() {
        // Each would take the backtracking pattern many seconds; the scanner must not.
        const QString dots = QStringLiteral("a.").repeated(50000);
        const QString dashes = QString(100000, u'-');
        QVERIFY(findLinkCandidates(dots).isEmpty());
        QVERIFY(findLinkCandidates(dashes).isEmpty());
        QCOMPARE(::extractLinks(dots + QStringLiteral("com")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLinks)
#include "tst_links.moc"
