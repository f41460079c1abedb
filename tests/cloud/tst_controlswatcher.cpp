// Reading the remote download switch through the document database's REST interface, against a
// loopback server that plays the document.
#include "cloud/DownloadControlsWatcher.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// The declaration lets HttpReply be a data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(HttpReply)

using namespace std::chrono_literals;

namespace {

// The key contains '+', '/' and '=', which must be percent-encoded in a query string, so a read
// that arrives intact shows the encoding round-trips.
const QByteArray kApiKey = "test-key+/=";

// `fields` is inserted raw, and `updated` sets only the update time, so tests can change the
// timestamp while keeping the fields the same.
QByteArray document(const QByteArray &fields, const QByteArray &updated = "2024-01-01T00:00:00Z") {
    return R"({"name":"projects/p/databases/(default)/documents/app_settings/download_controls",)"
           R"("fields":)" +
           fields + R"(,"createTime":"2024-01-01T00:00:00Z","updateTime":")" + updated + "\"}";
}

HttpReply json(int status, const QByteArray &body) {
    HttpReply reply = HttpReply::text(status, body);
    reply.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
    return reply;
}

Settings::CloudOptions project(const QString &id) {
    Settings::CloudOptions options;
    options.apiKey = QString::fromUtf8(kApiKey);
    options.projectId = id;
    return options;
}

// A server whose every answer is the current `reply`, and a watcher of project "p" on it.
struct WatchSetup {
    // The server's handler reads this field on every request, so assigning it mid-test changes the
    // next answer.
    HttpReply reply;
    // Answers instead of `reply` when set.
    LoopbackServer::Handler answer;
    // `reply` and `answer` are declared first so they exist before any request can arrive;
    // `network` and `server` come before the watcher, so the watcher is built after them and
    // destroyed before them.
    LoopbackServer server{
        [this](const HttpRequest &request) { return answer ? answer(request) : reply; }};
    QNetworkAccessManager network;
    // `make` uses `network` and `server`, which are already constructed because they are declared
    // earlier.
    std::unique_ptr<DownloadControlsWatcher> watcher = make(QStringLiteral("p"));
    // The spies are declared after `watcher`, so they connect to an existing object and are
    // destroyed before it.
    QSignalSpy snapshots{watcher.get(), &DownloadControlsWatcher::snapshot};
    QSignalSpy errors{watcher.get(), &DownloadControlsWatcher::failed};

    std::unique_ptr<DownloadControlsWatcher> make(const QString &id) {
        auto made = std::make_unique<DownloadControlsWatcher>(&network, project(id),
                                                              QString::fromUtf8(server.base()));
        // With a 1 ms interval, each read follows the previous answer almost at once, which keeps
        // the waits short.
        made->setPollInterval(1ms);
        return made;
    }
    // Waits until the watcher has handled `count` answers: it asks again only after each one.
    void answered(qsizetype count) const {
        // More than `count` requests means request number count + 1 was sent, and since the
        // watcher sends a request only after handling the previous answer, `count` answers were
        // handled.
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > count, 20'000);
    }
};

} // namespace

class TestControlsWatcher : public QObject {
    Q_OBJECT
private slots:
    // A 404 is enough here; only the shape of the request is checked.
    void asksForTheDocumentWithTheKey() {
        WatchSetup setup;
        setup.reply = json(404, "{}");
        setup.watcher->start();
        setup.answered(1);
        const HttpRequest &request = setup.server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        // The path is decoded before the comparison, so any valid encoding of the key passes,
        // while a wrong key or path fails.
        QCOMPARE(QUrl::fromPercentEncoding(request.path),
                 QStringLiteral("/v1/projects/p/databases/(default)/documents/app_settings/"
                                "download_controls?key=") +
                     QString::fromUtf8(kApiKey));
    }

    // `exists` is the snapshot's second argument, and `enabled` is derived from its first; only a
    // boolean false turns the switch off.
    void answerSetsTheSwitch_data() {
        QTest::addColumn<HttpReply>("reply");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("enabled");
        QTest::addRow("document missing")
            << json(404, R"({"error":{"code":404}})") << false << true;
        QTest::addRow("no fields at all") << json(200, R"({"name":"x"})") << true << true;
        QTest::addRow("field missing")
            << json(200, document(R"({"other":{"booleanValue":false}})")) << true << true;
        QTest::addRow("null") << json(200,
                                      document(R"({"googleDownloadsEnabled":{"nullValue":null}})"))
                              << true << true;
        // A string "false" is not a boolean value, so the switch stays on.
        QTest::addRow("a string")
            << json(200, document(R"({"googleDownloadsEnabled":{"stringValue":"false"}})")) << true
            << true;
        QTest::addRow("true")
            << json(200, document(R"({"googleDownloadsEnabled":{"booleanValue":true}})")) << true
            << true;
        QTest::addRow("false")
            << json(200, document(R"({"googleDownloadsEnabled":{"booleanValue":false}})")) << true
            << false;
    }
    void answerSetsTheSwitch() {
        QFETCH(HttpReply, reply);
        QFETCH(bool, exists);
        QFETCH(bool, enabled);
        WatchSetup setup;
        setup.reply = reply;
        setup.watcher->start();
        // Exactly one snapshot is expected; an unchanged answer polled again adds none.
        QTRY_COMPARE_WITH_TIMEOUT(setup.snapshots.size(), 1, 20'000);
        QCOMPARE(setup.snapshots.first().at(1).toBool(), exists);
        QCOMPARE(DownloadControlsWatcher::familyDownloadsEnabled(
                     setup.snapshots.first().at(0).toJsonObject()),
                 enabled);
        QVERIFY(setup.errors.isEmpty());
    }

    void failedReadIsAnErrorAndPollingGoesOn_data() {
        QTest::addColumn<HttpReply>("reply");
        QTest::addColumn<QString>("reason");
        QTest::addRow("forbidden") << json(403, R"({"error":{"status":"PERMISSION_DENIED"}})")
                                   << "the service answered 403";
        QTest::addRow("server error") << json(503, "busy") << "the service answered 503";
        QTest::addRow("malformed body")
            << json(200, R"({"fields":)") << "the answer is not a document";
        QTest::addRow("fields not a map")
            << json(200, R"({"fields":[1]})") << "the answer is not a document";
        // A well-formed document, padded past the cap: never read.
        const QByteArray off = document(R"({"googleDownloadsEnabled":{"booleanValue":false}})");
        QTest::addRow("too large")
            << json(200, off + QByteArray(DownloadControlsWatcher::kMaxBodyBytes, ' '))
            << "the answer is larger than 64.0 KB";
        HttpReply unannounced =
            json(200, off + QByteArray(DownloadControlsWatcher::kMaxBodyBytes, ' '));
        unannounced.unannounced = true;
        QTest::addRow("too large, length not announced")
            << unannounced << "the answer is larger than 64.0 KB";
        HttpReply slow;
        slow.hang = true;
        QTest::addRow("no answer in time") << slow << "no answer within 50 ms";
    }
    void failedReadIsAnErrorAndPollingGoesOn() {
        QFETCH(HttpReply, reply);
        QFETCH(QString, reason);
        WatchSetup setup;
        setup.reply = reply;
        // Only the read that is to time out gets a short limit: the server answers on this
        // thread, which a busy machine may keep from answering the others within it.
        if (reply.hang)
            setup.watcher->setTimeout(50ms);
        setup.watcher->start();
        // Two errors prove that polling went on after the first failure.
        QTRY_VERIFY_WITH_TIMEOUT(setup.errors.size() >= 2, 20'000);
        QCOMPARE(setup.errors.first().at(0).toString(), reason);
        // The reason text must never carry the API key.
        QVERIFY(!reason.contains(QString::fromUtf8(kApiKey)));
        QVERIFY(setup.snapshots.isEmpty());
    }

    void onlyChangedFieldsAreDelivered() {
        WatchSetup setup;
        const QByteArray off = R"({"googleDownloadsEnabled":{"booleanValue":false}})";
        const QByteArray on = R"({"googleDownloadsEnabled":{"booleanValue":true}})";
        setup.reply = json(200, document(off, "2024-01-01T00:00:00Z"));
        setup.watcher->start();
        setup.answered(1);
        // The same fields with a newer update time: no snapshot.
        setup.reply = json(200, document(off, "2024-02-02T00:00:00Z"));
        // The next request gets the new answer; the one after it comes once that is handled.
        setup.answered(setup.server.requests().size() + 1);
        // Still one snapshot, because a newer update time alone is not news.
        QCOMPARE(setup.snapshots.size(), 1);
        // After an error, the same fields count as news again.
        setup.reply = json(500, "");
        QTRY_VERIFY_WITH_TIMEOUT(!setup.errors.isEmpty(), 20'000);
        setup.reply = json(200, document(off));
        // The identical "off" fields after the error give a second snapshot.
        QTRY_COMPARE_WITH_TIMEOUT(setup.snapshots.size(), 2, 20'000);
        setup.reply = json(200, document(on));
        QTRY_COMPARE_WITH_TIMEOUT(setup.snapshots.size(), 3, 20'000);
        QVERIFY(DownloadControlsWatcher::familyDownloadsEnabled(
            setup.snapshots.last().at(0).toJsonObject()));
        setup.reply = json(404, "");
        // A missing document is news too: the fourth snapshot reports `exists` as false.
        QTRY_COMPARE_WITH_TIMEOUT(setup.snapshots.size(), 4, 20'000);
        QVERIFY(!setup.snapshots.last().at(1).toBool());
    }

    // The document may move on its own host; an answer from another host is never taken.
    void redirects_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("followed");
        // Only the host name in the redirect differs between the rows; the port and path are the
        // same.
        QTest::addRow("same host") << QByteArray("127.0.0.1") << true;
        QTest::addRow("another host") << QByteArray("localhost") << false;
    }
    void redirects() {
        QFETCH(QByteArray, host);
        QFETCH(bool, followed);
        WatchSetup setup;
        const QByteArray off = R"({"googleDownloadsEnabled":{"booleanValue":false}})";
        const QByteArray moved =
            "http://" + host + ':' + QByteArray::number(setup.server.port()) + "/moved";
        // Every request except one for /moved is redirected there, so a document reaches the
        // watcher only if it follows the redirect.
        setup.answer = [&](const HttpRequest &request) {
            return request.path == "/moved" ? json(200, document(off)) : HttpReply::redirect(moved);
        };
        setup.watcher->start();
        if (followed) {
            QTRY_COMPARE_WITH_TIMEOUT(setup.snapshots.size(), 1, 20'000);
            QVERIFY(!DownloadControlsWatcher::familyDownloadsEnabled(
                setup.snapshots.first().at(0).toJsonObject()));
            QVERIFY(setup.errors.isEmpty());
            return;
        }
        // A refused redirect counts as a failed read, and polling continues after it.
        QTRY_VERIFY_WITH_TIMEOUT(setup.errors.size() >= 2, 20'000);
        QCOMPARE(setup.errors.first().at(0).toString(),
                 QStringLiteral("the answer redirected to another host (localhost), which was "
                                "refused"));
        QVERIFY(setup.snapshots.isEmpty());
        // The refused redirect was never followed, so no request reached /moved.
        for (const HttpRequest &request : setup.server.requests())
            QVERIFY(request.path != "/moved");
    }

    void noRequestAfterTheWatcherIsGone() {
        WatchSetup setup;
        // The watcher of "p" gets two answers, then its third read is left hanging and it goes.
        int readsOfP = 0;
        setup.answer = [&](const HttpRequest &request) {
            HttpReply reply = json(404, "");
            // Only the first watcher's reads are counted; its third read onward is left hanging.
            if (request.path.startsWith("/v1/projects/p/"))
                reply.hang = ++readsOfP > 2;
            return reply;
        };
        setup.watcher->start();
        // Three reads means the watcher is waiting on its hanging third one when it is destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(readsOfP, 3, 20'000);
        setup.watcher.reset();
        // A second watcher at the same pace: any later read of the first would come among its
        // reads.
        const auto live = setup.make(QStringLiteral("live"));
        live->start();
        // Nine requests in all means three from the first watcher plus six from "live", so a read
        // by the destroyed watcher would have had time to appear.
        setup.answered(8);
        QCOMPARE(readsOfP, 3);
    }
};

QTEST_GUILESS_MAIN(TestControlsWatcher)
#include "tst_controlswatcher.moc"
