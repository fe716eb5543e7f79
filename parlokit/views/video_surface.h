#pragma once

#include "platform/channels/texture_registry.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace parlokit {

// Paints the newest frame of one external texture into a box of the widget; repaints on
// every frame notice of the texture. Frames are drawn from the texture's image, not copied.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    VideoSurface(std::shared_ptr<platform::TextureRegistry> registry, int64_t textureId,
                 QWidget* parent = nullptr);
    ~VideoSurface() override;

    int64_t textureId() const { return _textureId; }
    // Where the video is drawn, in this widget's coordinates.
    void setVideoRect(const QRectF& rect);
    // Frames painted so far, and the size of the last one.
    uint64_t framesPainted() const { return _framesPainted; }
    QSize frameSize() const { return _frame.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<platform::TextureRegistry> _registry;
    int64_t _textureId;
    uint64_t _listener = 0;
    QRectF _videoRect;
    QImage _frame;
    uint64_t _framesPainted = 0;
};

} // namespace parlokit
