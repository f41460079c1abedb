/*
 * Draws the latest frame from its own video sink as one scene-graph image, fitted into the item
 * with its aspect kept and centred. Frames arrive queued on the item's thread, mark the node stale
 * and schedule a repaint. updatePaintNode converts a frame into a texture only when the frame is
 * new.
 */
#include "media_card/VideoFrameItem.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QVideoSink>

namespace {

QRectF fitted(const QSize &image, const QSizeF &area) {
    const QSizeF size = QSizeF(image).scaled(area, Qt::KeepAspectRatio);
    // A 1920x1080 frame in a 400x400 item scales to 400x225 and is placed at (0, 87.5).
    return {QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
}

} // namespace

VideoFrameItem::VideoFrameItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_sink(new QVideoSink(this)) {
    setFlag(ItemHasContents);
    // Frames may come from the media backend's own thread: they are taken on this item's.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoFrameItem::onFrame,
            Qt::QueuedConnection);
}

void VideoFrameItem::onFrame(const QVideoFrame &frame) {
    m_frame = frame;
    m_frameChanged = true;
    update();
}

void VideoFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *VideoFrameItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    if (!m_frame.isValid() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (m_frameChanged || !node) {
        m_frameChanged = false;
        // A new node for a new frame: the old one takes its texture with it.
        delete node;
        const QImage image = m_frame.toImage();
        if (image.isNull())
            return nullptr;
        m_imageSize = image.size();
        node = window()->createImageNode();
        node->setTexture(window()->createTextureFromImage(image));
        node->setOwnsTexture(true);
    }
    // The rect is set on every pass, so a resize refits the cached texture without converting the
    // frame again.
    node->setRect(fitted(m_imageSize, size()));
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}
