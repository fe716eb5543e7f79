#include "host/plugins/parlokit/texture.h"

#include "platform/parlo/parlo_abi.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstring>

namespace host {

struct Texture::BufferHold {
    std::shared_ptr<BufferPool> pool;
    std::unique_ptr<uchar[]> buffer;
    qsizetype bytes;
};

std::unique_ptr<uchar[]> Texture::BufferPool::take(qsizetype bytes) {
    {
        const std::lock_guard lock(_mutex);
        if (bytes != _bytes) {
            // A new frame size: buffers of the old one are of no more use.
            _free.clear();
            _bytes = bytes;
        } else if (!_free.empty()) {
            std::unique_ptr<uchar[]> buffer = std::move(_free.back());
            _free.pop_back();
            return buffer;
        }
    }
    return std::unique_ptr<uchar[]>(new (std::nothrow) uchar[static_cast<std::size_t>(bytes)]);
}

void Texture::BufferPool::give(std::unique_ptr<uchar[]> buffer, qsizetype bytes) {
    const std::lock_guard lock(_mutex);
    if (bytes == _bytes && _free.size() < keep) {
        _free.push_back(std::move(buffer));
    }
    // Otherwise the buffer is freed as it goes out of scope.
}

void Texture::releaseBuffer(void* hold) {
    std::unique_ptr<BufferHold> owned(static_cast<BufferHold*>(hold));
    owned->pool->give(std::move(owned->buffer), owned->bytes);
}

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
    // The one copy: the engine's rows are packed, as are the image's, so the frame goes in one
    // piece into a buffer no image holds any more (B, G, R, A bytes are Format_RGB32 on a
    // little-endian machine).
    const qsizetype rowBytes = *stride;
    const qsizetype bytes = rowBytes * height;
    auto hold = std::make_unique<BufferHold>(BufferHold{_pool, _pool->take(bytes), bytes});
    if (!hold->buffer) {
        return false;
    }
    std::memcpy(hold->buffer.get(), data, static_cast<std::size_t>(bytes));
    uchar* pixels = hold->buffer.get();
    // The image gives the buffer back through releaseBuffer when its last copy goes.
    QImage image(pixels, width, height, rowBytes, QImage::Format_RGB32, &Texture::releaseBuffer,
                 hold.get());
    if (image.isNull()) {
        return false;
    }
    (void)hold.release();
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
