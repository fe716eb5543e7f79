#pragma once

#include "platform/channels/texture_registry.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace host {

// One renderer's external texture. The engine calls onFrame on its own thread; the frame is
// copied once into an image that replaces the one waiting in the single slot (an untaken
// frame is dropped, never queued). The views take the newest image with copyPixelBuffer.
// An image's pixels go back to the texture's pool when its last copy goes, on whichever thread
// that is, and the next frame of the same size is copied into them: no allocation per frame,
// and pixels still held by a view are never written.
//
// The engine's copy of the frame callback holds the texture, as the plug-in's map does; the
// engine may let go of it on its own thread, so that hold is dropped on the UI thread, where
// the texture also ends: it resets only its own callback (a newer texture of the renderer
// keeps its callback) and unregisters its id.
class Texture final : public platform::ExternalTexture {
public:
    // Larger frames are refused: no real renderer is this big, and the copy stays in bounds.
    static constexpr int32_t maxSide = 8192;

    // The row length in bytes of a frame of width x height BGRA pixels, or none when the
    // frame cannot be taken (a side not positive or above maxSide).
    static std::optional<qsizetype> frameStride(int32_t width, int32_t height);

    // Registers a new texture with the registry and installs its frame callback for the renderer.
    static std::shared_ptr<Texture> createTexture(const QString& rendererId,
                                                  std::shared_ptr<platform::TextureRegistry> registry);
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int64_t textureId() const { return _textureId; }
    const QString& rendererId() const { return _rendererId; }
    int32_t lastWidth() const { return _lastWidth.load(); }
    int32_t lastHeight() const { return _lastHeight.load(); }
    int64_t lastTimestamp() const { return _lastTimestamp.load(); }
    // Frames made and not yet dropped or taken: 0 or 1.
    int pendingFrames() const { return _latest.load() ? 1 : 0; }

    // Engine thread. False for no data or a frame size that cannot be taken.
    bool onFrame(const uint8_t* data, int64_t timestamp, int32_t width, int32_t height);
    // UI thread. The newest frame not yet taken, or a null image.
    QImage copyPixelBuffer() override;

private:
    // Pixel buffers of one frame size, free to be filled again. Shared with the images handed
    // out, which may outlive the texture.
    class BufferPool {
    public:
        // A free buffer of bytes length, or a new one.
        std::unique_ptr<uchar[]> take(qsizetype bytes);
        // A buffer whose last image went; kept when it fits the newest size and there is room.
        void give(std::unique_ptr<uchar[]> buffer, qsizetype bytes);

    private:
        // The slot's frame, a view's frame and the one being painted, with one spare.
        static constexpr std::size_t keep = 4;
        std::mutex _mutex;
        qsizetype _bytes = 0;
        std::vector<std::unique_ptr<uchar[]>> _free;
    };
    struct BufferHold;
    static void releaseBuffer(void* hold);

    Texture(QString rendererId, std::shared_ptr<platform::TextureRegistry> registry);
    static uint8_t frameCallback(void* context, const uint8_t* data, int64_t timestamp, int32_t width,
                                 int32_t height);
    static void releaseCallback(void* context);

    const QString _rendererId;
    const QByteArray _rendererIdUtf8;
    // Held so that a frame notice from the engine thread always finds the registry.
    const std::shared_ptr<platform::TextureRegistry> _registry;
    int64_t _textureId = 0;
    std::atomic<int32_t> _lastWidth{0};
    std::atomic<int32_t> _lastHeight{0};
    std::atomic<int64_t> _lastTimestamp{-1};
    const std::shared_ptr<BufferPool> _pool = std::make_shared<BufferPool>();
    std::atomic<QImage*> _latest{nullptr};
    // At most one frame notice waits for the views.
    std::atomic<bool> _noticePending{false};
    // The engine's hold, dropped on the UI thread when the engine lets go of the callback.
    std::shared_ptr<Texture> _engineHold;
    bool _callbackInstalled = false;
};

} // namespace host
