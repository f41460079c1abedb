#include "links/ShortLinks.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <QUrl>

class TestShortLinks : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<ScopedEnv> hosts;

    // Replies by exact path, including the query.
    HttpReply route(const HttpRequest &request) {
        const QByteArray path = request.path;
        // /two sends a relative redirect and /one an absolute one, so one expansion follows both
        // kinds to /final?q=1.
        if (path == "/two")
            return HttpReply::redirect("/one");
        if (path == "/one")
            return HttpReply::redirect(server->base() + "/final?q=1");
        if (path == "/final?q=1")
            return HttpReply::text(200, "done");
        if (path == "/gone")
            return HttpReply::text(404, "nothing");
        // Only HEAD hangs here, so the GET fallback still gets the redirect to /target.
        if (path == "/slow") {
            if (request.method == "HEAD") {
                HttpReply hang;
                hang.hang = true;
                return hang;
            }
            return HttpReply::redirect("/target");
        }
        // 206 is the reply to a ranged GET.
        if (path == "/target")
            return HttpReply::text(206, "x");
        if (path == "/loop")
            return HttpReply::redirect("/loop");
        return HttpReply::text(404, "unknown");
    }

    // Methods in the order the server received them, for one path.
    QStringList methodsFor(const QByteArray &path) const {
        QStringList methods;
        for (const HttpRequest &request : server->requests()) {
            if (request.path == path)
                methods << QString::fromLatin1(request.method);
        }
        return methods;
    }

private slots:
    void init() {
        server =
            std::make_unique<LoopbackServer>([this](const HttpRequest &r) { return route(r); });
        // The space after the comma is part of the value, and the bit.ly rows below still count as
        // short.
        hosts = std::make_unique<ScopedEnv>("VIDLARK_SHORT_LINK_HOSTS", "127.0.0.1, bit.ly");
    }
    void cleanup() {
        hosts.reset();
        server.reset();
    }

    void textWithoutLinksGivesNothing() {
        QCOMPARE(await(expandShortLinks(QStringLiteral("no links here"))), QStringList());
    }

    // Only the loopback link is followed; the other two are normalised without any request. /two
    // needed a single HEAD, with no GET.
    void expandsInOrderAndLeavesOthersAlone() {
        const QString text = QStringLiteral("first https://example.com/page then ") +
                             server->url(QStringLiteral("/two")) +
                             QStringLiteral(" and vimeo.com/1");
        const QStringList result = await(expandShortLinks(text));
        QCOMPARE(result,
                 (QStringList{"https://example.com/page", server->url(QStringLiteral("/final?q=1")),
                              "https://vimeo.com/1"}));
        QCOMPARE(methodsFor("/two"), QStringList{"HEAD"});
    }

    // A 404 answer to HEAD ends the expansion at once, and the link is returned unchanged.
    void errorStatusToHeadEndsWithoutGet() {
        const QString link = server->url(QStringLiteral("/gone"));
        QCOMPARE(await(expandShortLinks(link)), QStringList{link});
        QCOMPARE(methodsFor("/gone"), QStringList{"HEAD"});
    }

    void slowHeadFallsBackToARangedGet() {
        const QString link = server->url(QStringLiteral("/slow"));
        const QStringList result =
            await(expandShortLinks(link, ShortLinkLimits{std::chrono::milliseconds(300),
                                                         std::chrono::milliseconds(5000)}));
        QCOMPARE(result, QStringList{server->url(QStringLiteral("/target"))});
        QCOMPARE(methodsFor("/slow"), (QStringList{"HEAD", "GET"}));
        // Index 1 is the GET, since the hanging HEAD was the first request.
        const HttpRequest get = server->requests().at(1);
        // The GET asks for a single byte (range 0-0) and presents itself as a mobile browser;
        // header names are looked up in lower case.
        QCOMPARE(get.headers.value("range"), QByteArray("bytes=0-0"));
        QCOMPARE(get.headers.value("accept-language"), QByteArray("en-US,en;q=0.9"));
        QVERIFY(
            get.headers.value("user-agent").startsWith("Mozilla/5.0 (Linux; Android 13; Mobile)"));
    }

    // A self-redirect is given up after 9 GETs to /loop, and the original link is kept.
    void redirectLoopLeavesTheLink() {
        const QString link = server->url(QStringLiteral("/loop"));
        QCOMPARE(await(expandShortLinks(link)), QStringList{link});
        QCOMPARE(methodsFor("/loop").count(QStringLiteral("GET")), 9);
    }

    void shortLinkHosts_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isShort");
        QTest::addRow("listed") << QStringLiteral("https://bit.ly/x") << true;
        QTest::addRow("www in front") << QStringLiteral("https://www.bit.ly/x") << true;
        QTest::addRow("upper case") << QStringLiteral("https://BIT.LY/x") << true;
        QTest::addRow("subdomain") << QStringLiteral("https://a.bit.ly/x") << false;
        QTest::addRow("other") << QStringLiteral("https://example.com/x") << false;
    }
    void shortLinkHosts() {
        QFETCH(QString, url);
        QFETCH(bool, isShort);
        QCOMPARE(isShortLinkHost(QUrl(url)), isShort);
    }

    // The short domain matches along with its subdomains, and any host containing google or
    // youtube matches. A link needs a scheme, surrounding spaces are tolerated, and a host that
    // only ends in the same letters does not match.
    void familyLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("family");
        QTest::addRow("short domain") << QStringLiteral("https://youtu.be/abc") << true;
        QTest::addRow("subdomain of short domain")
            << QStringLiteral("https://m.youtu.be/abc") << true;
        QTest::addRow("contains google") << QStringLiteral(" https://www.google.com/x ") << true;
        QTest::addRow("contains youtube in a longer label")
            << QStringLiteral("https://notyoutubeatall.example/x") << true;
        QTest::addRow("image server") << QStringLiteral("https://i.ytimg.com/vi/x.jpg") << true;
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("no scheme") << QStringLiteral("youtube.com/watch") << false;
        QTest::addRow("unrelated") << QStringLiteral("https://vimeo.com/1") << false;
        QTest::addRow("lookalike short domain") << QStringLiteral("https://notyoutu.be/x") << false;
    }
    void familyLinks() {
        QFETCH(QString, text);
        QFETCH(bool, family);
        QCOMPARE(isFamilyLink(text), family);
    }
};

QTEST_GUILESS_MAIN(TestShortLinks)
#include "tst_shortlinks.moc"
