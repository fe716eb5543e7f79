/*
 * Shows the newest image of one registry texture inside the box set by setVideoRect() and keeps
 * the rest of the widget black. A frame notice only schedules a repaint; paintEvent() then fetches
 * the image itself, so several notices before the next paint cost one paint. The listener captures
 * this, so the destructor has to remove it.
 */
#include "parlokit/views/video_surface.h"

#include <QPainter>
#include <QtMath>
#include <QRegion>

namespace parlokit {

VideoSurface::VideoSurface(std::shared_ptr<platform::TextureRegistry> registry, int64_t textureId,
                           QWidget* parent)
    : QWidget(parent), _registry(std::move(registry)), _textureId(textureId) {
    // Qt no longer erases the background, so each path through paintEvent() must cover every
    // pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (_registry) {
        _listener = _registry->addFrameListener(_textureId, [this] { update(); });
    }
}

VideoSurface::~VideoSurface() {
    if (_registry) {
        _registry->removeFrameListener(_listener);
    }
}

void VideoSurface::setVideoRect(const QRectF& rect) {
    if (rect != _videoRect) {
        _videoRect = rect;
        update();
    }
}

void VideoSurface::paintEvent(QPaintEvent*) {
    if (_registry) {
        if (const auto texture = _registry->texture(_textureId)) {
            QImage next = texture->copyPixelBuffer();
            if (!next.isNull()) {
                _frame = std::move(next);
                ++_framesPainted;
            }
        }
    }
    QPainter p(this);
    if (_frame.isNull() || _videoRect.isEmpty()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    if (_frame.hasAlphaChannel()) {
        p.fillRect(rect(), Qt::black);
        p.drawImage(_videoRect, _frame);
        return;
    }
    // Only what the opaque frame does not wholly cover is filled: one pass less over the pixels.
    const QRect covered(QPoint(qCeil(_videoRect.left()), qCeil(_videoRect.top())),
                        QPoint(qFloor(_videoRect.right()) - 1, qFloor(_videoRect.bottom()) - 1));
    // A box from x = 10.5, 100 wide, ends at 110.5: covered spans columns 11 to 109, and the
    // partly covered columns 10 and 110 go black first.
    const QRegion bars = QRegion(rect()) - QRegion(covered);
    for (const QRect& bar : bars) {
        p.fillRect(bar, Qt::black);
    }
    p.drawImage(_videoRect, _frame);
}

} // namespace parlokit
