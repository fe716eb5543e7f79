#include "host/plugins/parlokit/texture.h"

#include "platform/parlo/parlo_abi.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstring>

namespace host {

std::optional<qsizetype> Texture::frameStride(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        return std::nullopt;
    }
    // maxSide keeps width x 4 x height far inside qsizetype.
    return static_cast<qsizetype>(width) * 4;
}

Texture::Texture(QString rendererId, std::shared_ptr<platform::TextureRegistry> registry)
    : _rendererId(std::move(rendererId)), _rendererIdUtf8(_rendererId.toUtf8()),
      _registry(std::move(registry)) {}

std::shared_ptr<Texture> Texture::createTexture(const QString& rendererId,
                                                std::shared_ptr<platform::TextureRegistry> registry) {
    std::shared_ptr<Texture> texture(new Texture(rendererId, std::move(registry)));
    texture->_textureId = texture->_registry->registerTexture(texture);
    // The engine's copy of the callback holds the texture until it lets go of it.
    texture->_engineHold = texture;
    texture->_callbackInstalled = true;
    set_renderer_frame_callback(&Texture::frameCallback, texture.get(), &Texture::releaseCallback,
                                texture->_rendererIdUtf8.constData());
    return texture;
}

Texture::~Texture() {
    // Only this texture's own callback goes: the engine ignores a reset by another owner.
    if (_callbackInstalled) {
        reset_renderer_frame_callback(_rendererIdUtf8.constData(), this);
    }
    _registry->unregisterTexture(_textureId);
    delete _latest.exchange(nullptr);
}

uint8_t Texture::frameCallback(void* context, const uint8_t* data, int64_t timestamp, int32_t width,
                               int32_t height) {
    return static_cast<Texture*>(context)->onFrame(data, timestamp, width, height) ? 1 : 0;
}

void Texture::releaseCallback(void* context) {
    auto* texture = static_cast<Texture*>(context);
    // May run on the engine thread: the texture ends on the UI thread only.
    auto drop = [texture] {
        texture->_callbackInstalled = false;
        std::shared_ptr<Texture> last = std::move(texture->_engineHold);
        (void)last;
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() != QThread::currentThread()) {
        QMetaObject::invokeMethod(app, drop, Qt::QueuedConnection);
    } else {
        drop();
    }
}

bool Texture::onFrame(const uint8_t* data, int64_t timestamp, int32_t width, int32_t height) {
    (void)timestamp; // the engine's stamp is not used; frames are counted here
    _lastTimestamp.fetch_add(1);
    if (!data) {
        return false;
    }
    const std::optional<qsizetype> stride = frameStride(width, height);
    if (!stride) {
        return false;
    }
    _lastWidth.store(width);
    _lastHeight.store(height);
    // The one copy: rows of the engine's frame into a new image (B, G, R, A bytes are
    // Format_RGB32 on a little-endian machine).
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return false;
    }
    const qsizetype rowBytes = *stride;
    const qsizetype destStride = image.bytesPerLine();
    uchar* dest = image.bits();
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(dest + y * destStride, data + y * rowBytes, static_cast<std::size_t>(rowBytes));
    }
    QImage* displaced = _latest.exchange(new QImage(std::move(image)), std::memory_order_acq_rel);
    delete displaced; // not taken in time: dropped
    if (!_noticePending.exchange(true)) {
        _registry->textureFrameAvailable(_textureId);
    }
    return true;
}

QImage Texture::copyPixelBuffer() {
    _noticePending.store(false);
    QImage* taken = _latest.exchange(nullptr, std::memory_order_acq_rel);
    if (!taken) {
        return {};
    }
    QImage frame = std::move(*taken);
    delete taken;
    return frame;
}

} // namespace host
