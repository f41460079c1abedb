// The pages of the real window, switched, resized and given new media in any order: nothing
// crashes, and the media card keeps its layout (its preview box and quality rows in place).
#include "app/Application.h"
#include "download_page/DownloadForm.h"

#include "Fixtures.h"
#include "LoadedApp.h"
#include "QuickFind.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

class TestPages : public QObject {
    Q_OBJECT
    // Made once the application has its name, which names the support folder.
    std::unique_ptr<InstalledHome> home;
    QByteArray png = pngImage(160, 90);
    LoopbackServer server{[this](const HttpRequest &) {
        return HttpReply{200, {{"Content-Type", "image/png"}}, png};
    }};
    LoadedApp loaded;
    QQuickWindow *window = nullptr;
    HomePage *page = nullptr;

    QQuickItem *item(const char *name) { return findNamed(window->contentItem(), name); }

    // Media with a thumbnail and four quality rows, as an analysis shows it.
    void showMedia(int n) {
        MediaInfo info;
        info.url = QStringLiteral("https://media.example.com/%1").arg(n);
        info.title = QStringLiteral("Clip number %1").arg(n);
        info.uploader = QStringLiteral("Uploader");
        info.thumbnail = server.url(QStringLiteral("/thumb%1.png").arg(n));
        info.previewUrl = server.url(QStringLiteral("/clip%1.mp4").arg(n));
        info.options = {bestVideoAudioOption(), audioOnlyOption()};
        for (const int height : {720, 360})
            info.options << QualityOption{QStringLiteral("%1p MP4").arg(height),
                                          QString::number(height), QStringLiteral("mp4"), height,
                                          1024 * 1024 * height};
        page->downloadForm()->showMedia(info);
    }

    // The media card as a user sees it: the preview a 16:9 box of the card's width (at most
    // 640), and every quality row below the one before it.
    void verifyCardLayout() {
        QQuickItem *preview = item("previewArea");
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QTRY_VERIFY(preview->width() > 100);
        QTRY_COMPARE(qRound(preview->height()), qRound(preview->width() * 9 / 16));
        QList<QQuickItem *> rows;
        QList<QQuickItem *> pending{window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *next = pending.takeFirst();
            if (next->objectName() == u"qualityRow" && next->isVisible())
                rows << next;
            pending << next->childItems();
        }
        QCOMPARE(rows.size(), 4);
        QTRY_VERIFY2(rowsInOrder(preview, rows), qPrintable(layoutText(preview, rows)));
    }
    static bool rowsInOrder(QQuickItem *preview, const QList<QQuickItem *> &rows) {
        qreal bottom = preview->mapToScene(QPointF(0, preview->height())).y();
        for (QQuickItem *row : rows) {
            const qreal top = row->mapToScene(QPointF(0, 0)).y();
            if (top < bottom || row->height() < 20)
                return false;
            bottom = top + row->height();
        }
        return true;
    }
    static QString layoutText(QQuickItem *preview, const QList<QQuickItem *> &rows) {
        QString text = QStringLiteral("preview %1+%2, rows")
                           .arg(preview->mapToScene(QPointF(0, 0)).y())
                           .arg(preview->height());
        for (QQuickItem *row : rows)
            text +=
                QStringLiteral(" %1+%2").arg(row->mapToScene(QPointF(0, 0)).y()).arg(row->height());
        return text;
    }

    void switchTo(HomePage::Page shown) {
        page->setCurrentPage(shown);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        setUpApplication();
        home = std::make_unique<InstalledHome>();
        page = loaded.start();
        QVERIFY(page);
        window = loaded.window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // Analyse, go to History and back, analyse again, resize: the card stays whole, and looks
    // the same after the round trip as before it.
    void cardSurvivesAPageRoundTrip() {
        showMedia(1);
        verifyCardLayout();
        QTRY_VERIFY(item("previewImage")->isVisible());
        QQuickItem *card = item("mediaCard");
        const QRectF area = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QTest::qWait(50); // the still image is drawn
        const QImage before = window->grabWindow().copy(area.toRect());

        switchTo(HomePage::Page::History);
        switchTo(HomePage::Page::Download);
        verifyCardLayout();
        QTRY_VERIFY(item("previewImage")->isVisible());
        QTest::qWait(50);
        QCOMPARE(window->grabWindow().copy(area.toRect()), before);

        showMedia(2);
        window->resize(900, 700);
        verifyCardLayout();
        window->resize(1280, 800);
        verifyCardLayout();
    }

    // Page switches, new media and resizes in a random order.
    void randomSwitchesAnalysesAndResizes() {
        QRandomGenerator random(20261216);
        const QList<HomePage::Page> pages{HomePage::Page::Download, HomePage::Page::History,
                                          HomePage::Page::About, HomePage::Page::Settings};
        for (int step = 0; step < 50; ++step) {
            switch (random.bounded(3)) {
            case 0:
                switchTo(pages.at(random.bounded(int(pages.size()))));
                break;
            case 1:
                showMedia(step);
                break;
            default:
                window->resize(480 + random.bounded(900), 500 + random.bounded(500));
                break;
            }
            QTest::qWait(random.bounded(30));
        }
        window->resize(1280, 800);
        switchTo(HomePage::Page::Download);
        showMedia(99);
        verifyCardLayout();
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
