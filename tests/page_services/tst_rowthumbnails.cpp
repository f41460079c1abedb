// Row thumbnails through the QML engine's caching network access: fetched once, kept on disk for
// the next load (and the next start), and a failed address shows the icon box without retries.
#include "app/Application.h"
#include "page_services/CachingNetworkFactory.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

QQuickItem *findItem(QQuickItem *root, const char *type) {
    if (QByteArray(root->metaObject()->className()).startsWith(type))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, type))
            return found;
    }
    return nullptr;
}

int requestsFor(const LoopbackServer &server, const QByteArray &path) {
    return static_cast<int>(std::count_if(server.requests().begin(), server.requests().end(),
                                          [&](const HttpRequest &r) { return r.path == path; }));
}

} // namespace

class TestRowThumbnails : public QObject {
    Q_OBJECT
private:
    QTemporaryDir cacheDir;
    const QByteArray png = pngImage(320, 180);
    // No caching headers at all: thumbnails at an address never change, so they are kept anyway.
    LoopbackServer server{[this](const HttpRequest &request) {
        if (request.path == "/missing.png")
            return HttpReply::text(404, "no such image");
        HttpReply reply;
        reply.headers = {{"Content-Type", "image/png"}};
        reply.body = png;
        return reply;
    }};

    // A history row in an engine of its own (each engine keeps its own images in memory), with
    // the caching network access on the given folder.
    struct Row {
        CachingNetworkFactory factory;
        QQmlEngine engine;
        std::unique_ptr<QQuickItem> item;
        QQuickItem *image = nullptr;
        Row(const QString &folder, const QString &thumbnail)
            : factory(folder) {
            engine.addImportPath(QStringLiteral("qrc:/"));
            engine.setNetworkAccessManagerFactory(&factory);
            QQmlComponent component(&engine);
            component.setData("import Vidlark\nHistoryRow { index: 0; jobId: \"1\"; title: \"t\"; "
                              "sizeText: \"N/A\"; completedText: \"\"; fileName: \"t.mp4\"; "
                              "formatText: \"MP4\"; width: 400 }",
                              QUrl());
            item.reset(qobject_cast<QQuickItem *>(
                component.createWithInitialProperties({{"thumbnail", thumbnail}})));
            if (!item)
                qWarning() << component.errors();
            image = item ? findItem(item.get(), "QQuickImage") : nullptr;
        }
        int status() const { return image->property("status").toInt(); }
    };

private slots:
    void initTestCase() { setUpApplication(); }

    void aThumbnailIsFetchedOnceAndKeptOnDisk() {
        const QString url = server.url(QStringLiteral("/thumb.png"));
        {
            Row row(cacheDir.path(), url);
            QVERIFY(row.image);
            QVERIFY(row.image->property("asynchronous").toBool());
            QTRY_COMPARE(row.status(), 1 /* Image.Ready */);
            // Decoded at the size of its box, not at the size of the file.
            QVERIFY(row.image->property("sourceSize").toSize().width() <= 2 * 56);
        }
        QCOMPARE(requestsFor(server, "/thumb.png"), 1);
        QVERIFY(!QDir(cacheDir.path()).isEmpty());
        Row again(cacheDir.path(), url);
        QTRY_COMPARE(again.status(), 1);
        QCOMPARE(requestsFor(server, "/thumb.png"), 1);
    }

    void aFailedThumbnailShowsTheIconOnce() {
        Row row(cacheDir.path(), server.url(QStringLiteral("/missing.png")));
        QTRY_COMPARE(row.status(), 3 /* Image.Error */);
        QQuickItem *icon = findItem(row.item.get(), "Icon");
        QVERIFY(icon && icon->isVisible());
        spinFor(1000);
        QCOMPARE(requestsFor(server, "/missing.png"), 1);
    }
};

QTEST_MAIN(TestRowThumbnails)
#include "tst_rowthumbnails.moc"
