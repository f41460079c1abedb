// The media card's preview drawn by the real views, offscreen, with the real media backend.
#include "app/Application.h"
#include "download_page/DownloadForm.h"
#include "media_card/PreviewPlayer.h"
#include "page_services/StatusLine.h"

#include "LoopbackServer.h"
#include "TestSupport.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

// Links in the QML plugin so the qrc:/Vidlark/MediaCard.qml source used below can resolve its
// module; without it setSource would not reach Ready.
Q_IMPORT_QML_PLUGIN(VidlarkPlugin)

namespace {

// Upper bound for every wait on the media backend or the loopback network, which can be slow on a
// loaded machine.
constexpr int kMediaTimeout = 60'000;

} // namespace

// One server, form and view are shared by all test functions, and each test puts new media on the
// form through analysed. Members are destroyed in reverse order, so status outlives the form that
// holds its address.
class TestMediaCard : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QByteArray clip;
    QByteArray png = pngImage();
    std::unique_ptr<LoopbackServer> server;
    StatusLine status{QString()};
    std::unique_ptr<DownloadForm> form;
    std::unique_ptr<QQuickView> view;

    // Searches all descendants of the QML root by objectName; gives null when no such item exists.
    QQuickItem *item(const char *name) const {
        return view->rootObject()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    // An item missing from the tree counts as hidden rather than being dereferenced.
    bool shown(const char *name) const {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Stands in for a finished page analysis: the card only changes through what the form is
    // shown.
    void analysed(const QString &page, const QString &thumbnail, const QString &preview) {
        MediaInfo info;
        info.url = page;
        info.title = QStringLiteral("Test clip");
        info.thumbnail = thumbnail;
        info.previewUrl = preview;
        form->showMedia(info);
    }
    QString url(const char *path) const { return server->url(QString::fromLatin1(path)); }

private slots:
    void initTestCase() {
        setUpApplication();
        const QString file = dir.path() + QStringLiteral("/clip.mp4");
        clip = makeTestClip(file);
        // Only two paths are served; every other path, including /gone.png and /missing.mp4,
        // answers 404, which the failure rows depend on.
        server = std::make_unique<LoopbackServer>([this](const HttpRequest &request) {
            if (request.path == "/clip.mp4")
                return LoopbackServer::fileReply(request, clip, "video/mp4");
            if (request.path == "/thumb.png")
                return LoopbackServer::fileReply(request, png, "image/png");
            return HttpReply::text(404, "not here");
        });

        form = std::make_unique<DownloadForm>(nullptr, &status);
        view = std::make_unique<QQuickView>();
        // The form is given as an initial property so the QML root already has it when it is
        // created by setSource.
        view->setInitialProperties({{QStringLiteral("form"), QVariant::fromValue(form.get())}});
        view->setSource(QUrl(QStringLiteral("qrc:/Vidlark/MediaCard.qml")));
        QCOMPARE(view->status(), QQuickView::Ready);
        // Sizes the root to the 700x900 window so items have real geometry for the clicks below.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(700, 900);
        view->show();
        // Mouse and key events are only delivered once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void stillImageOrIconBox_data() {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<bool>("imageShown");
        QTest::addRow("image loads") << url("/thumb.png") << true;
        QTest::addRow("image answers 404") << url("/gone.png") << false;
        QTest::addRow("no image address") << QString() << false;
    }
    void stillImageOrIconBox() {
        QFETCH(QString, thumbnail);
        QFETCH(bool, imageShown);
        // The data tag goes into the page address, so each row analyses a page other than the one
        // before.
        analysed(QStringLiteral("https://media.example.com/") + QTest::currentDataTag(), thumbnail,
                 url("/clip.mp4"));
        // The image and the icon box settle asynchronously, so both are polled.
        QTRY_COMPARE_WITH_TIMEOUT(shown("previewImage"), imageShown, kMediaTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(shown("previewIconBox"), !imageShown, kMediaTimeout);
        QVERIFY(shown("playButton"));
        QVERIFY(!shown("previewCaption"));
        QVERIFY(!shown("previewVideo"));
    }

    void playShowsTheVideoThenTheStillImageAgain() {
        analysed(QStringLiteral("https://media.example.com/play"), url("/thumb.png"),
                 url("/clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("previewImage"), kMediaTimeout);
        QQuickItem *button = item("playButton");
        // mouseClick takes window coordinates, so the button's centre is mapped to the scene
        // first.
        QTest::mouseClick(
            view.get(), Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        // Checked immediately after the click: the start may still be running or may already be
        // showing video.
        QVERIFY(form->preview()->starting() || form->preview()->showingVideo());
        QTRY_VERIFY_WITH_TIMEOUT(shown("previewVideo"), kMediaTimeout);
        QVERIFY(!shown("playOverlay"));
        QVERIFY(!shown("previewImage"));
        QVERIFY(shown("positionSlider"));
        QVERIFY(!shown("previousButton"));
        QVERIFY(!shown("nextButton"));
        QVERIFY(shown("fullScreenButton"));

        // Keys reach the bar once the video has focus; F and Escape open and leave full screen.
        QQuickItem *video = item("previewVideo");
        // The click gives the video focus, so later keys go to the control bar.
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          video->mapToScene(QPointF(video->width() / 2, 20)).toPoint());
        QTest::keyClick(view.get(), Qt::Key_F);
        auto *full = view->rootObject()->findChild<QWindow *>(QStringLiteral("fullScreenWindow"));
        QVERIFY(full);
        QTRY_VERIFY(full->isVisible());
        QCOMPARE(full->visibility(), QWindow::FullScreen);
        // Escape goes to the full-screen window itself, since that window now has the keyboard.
        QTest::keyClick(full, Qt::Key_Escape);
        QTRY_VERIFY(!full->isVisible());

        // Waits for the clip to play to its end, after which the card shows the still image and
        // play overlay again.
        QTRY_VERIFY_WITH_TIMEOUT(shown("playOverlay"), kMediaTimeout);
        QVERIFY(!shown("previewVideo"));
        QVERIFY(shown("previewImage"));
        QVERIFY(!shown("previewCaption"));
    }

    void failedStartShowsTheCaption() {
        analysed(QStringLiteral("https://media.example.com/broken"), url("/thumb.png"),
                 url("/missing.mp4"));
        // Called directly and checked before the event loop runs, so the spinner and disabled play
        // area of the starting state are seen.
        form->preview()->play();
        QVERIFY(shown("previewSpinner"));
        QVERIFY(!item("playArea")->property("enabled").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(shown("previewCaption"), kMediaTimeout);
        // The caption's text is held by its first child item.
        QCOMPARE(item("previewCaption")->childItems().first()->property("text").toString(),
                 QStringLiteral("Preview failed"));
        QVERIFY(shown("playButton"));
        QVERIFY(item("playArea")->property("enabled").toBool());
        QVERIFY(!shown("previewSpinner"));
    }

    void cleanupTestCase() {
        // The view goes first so the QML scene is torn down while the form it was given still
        // exists.
        view.reset();
        form.reset();
    }
};

QTEST_MAIN(TestMediaCard)
#include "tst_mediacard.moc"
