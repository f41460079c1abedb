#pragma once

#include <QQuickItem>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

// Draws the frames handed to its video sink as images, scaled to fit and centred. Qt Quick's
// software renderer does not draw Qt Multimedia's video output, whose frames are shaded on a
// graphics processor; under that renderer the preview draws its video with this item instead.
// A media player takes it as its video output (QMediaPlayer::setVideoOutput finds its sink).
class VideoFrameItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink CONSTANT)
public:
    explicit VideoFrameItem(QQuickItem *parent = nullptr);

    Q_INVOKABLE QVideoSink *videoSink() const { return m_sink; }

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    void onFrame(const QVideoFrame &frame);

    QVideoSink *m_sink;
    QVideoFrame m_frame; // the latest frame; converted to an image only when it is drawn
    QSize m_imageSize;   // of the image on screen
    bool m_frameChanged = false;
};
