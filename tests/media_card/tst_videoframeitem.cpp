// The preview's picture under the software renderer: the frames handed to the item's video sink
// are drawn scaled to fit and centred, the newest one each time.
#include "media_card/VideoFrameItem.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>

namespace {

QVideoFrame frameOf(const QSize &size, const QColor &color) {
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRX8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < size.height(); ++y) {
        auto *pixel = reinterpret_cast<quint32 *>(frame.bits(0) + y * frame.bytesPerLine(0));
        std::fill(pixel, pixel + size.width(), color.rgb());
    }
    frame.unmap();
    return frame;
}

} // namespace

class TestVideoFrameItem : public QObject {
    Q_OBJECT

private slots:
    void drawsTheLatestFrameFitted() {
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(400, 200);
        VideoFrameItem item(window.contentItem());
        item.setSize(QSizeF(400, 200));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A square frame in a wide item: centred, with bars left and right.
        item.videoSink()->setVideoFrame(frameOf(QSize(64, 64), Qt::red));
        QTRY_COMPARE(window.grabWindow().pixelColor(200, 100), QColor(Qt::red));
        QImage shown = window.grabWindow();
        QCOMPARE(shown.pixelColor(110, 100), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(90, 100), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(310, 100), QColor(Qt::black));

        // The next frame replaces it; a taller item fits it to the width.
        item.videoSink()->setVideoFrame(frameOf(QSize(64, 64), Qt::green));
        QTRY_COMPARE(window.grabWindow().pixelColor(200, 100), QColor(Qt::green));
        window.resize(200, 400);
        item.setSize(QSizeF(200, 400));
        QTRY_COMPARE(window.grabWindow().pixelColor(100, 110), QColor(Qt::green));
        shown = window.grabWindow();
        QCOMPARE(shown.pixelColor(100, 90), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(100, 310), QColor(Qt::black));

        // No frame (the player stopped): nothing drawn.
        item.videoSink()->setVideoFrame(QVideoFrame());
        QTRY_COMPARE(window.grabWindow().pixelColor(100, 200), QColor(Qt::black));
    }
};

int main(int argc, char **argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestVideoFrameItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videoframeitem.moc"
