#pragma once

#include <QImage>
#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// A picture source the views draw by id, fed by a plug-in. copyPixelBuffer runs on the
// UI thread when a view paints and hands over the newest frame not yet taken (a null
// image when nothing new came); older untaken frames are the source's to drop.
class ExternalTexture {
public:
    virtual ~ExternalTexture() = default;
    virtual QImage copyPixelBuffer() = 0;
};

// The external textures of one application instance, by id. Registration, lookup and
// listeners belong to the UI thread; textureFrameAvailable may be called from any thread
// (a plug-in's frame thread) and reaches the listeners of that id on the UI thread.
class TextureRegistry : public std::enable_shared_from_this<TextureRegistry> {
public:
    using FrameListener = std::function<void()>;

    TextureRegistry();
    ~TextureRegistry();
    TextureRegistry(const TextureRegistry&) = delete;
    TextureRegistry& operator=(const TextureRegistry&) = delete;

    // A new id (1, 2, ...; never given twice) for the texture. The registry does not keep the
    // texture alive: its owner unregisters it when it ends.
    int64_t registerTexture(const std::shared_ptr<ExternalTexture>& texture);
    void unregisterTexture(int64_t id);
    // The texture under the id, or none.
    std::shared_ptr<ExternalTexture> texture(int64_t id) const;
    bool contains(int64_t id) const { return _textures.count(id) != 0; }

    // Any thread. The listeners of the id run later on the UI thread.
    void textureFrameAvailable(int64_t id);

    // The listener runs on the UI thread after each frame notice of the id.
    uint64_t addFrameListener(int64_t id, FrameListener listener);
    void removeFrameListener(uint64_t token);

private:
    void deliver(int64_t id);

    std::map<int64_t, std::weak_ptr<ExternalTexture>> _textures;
    std::map<uint64_t, std::pair<int64_t, FrameListener>> _listeners;
    int64_t _nextId = 1;
    uint64_t _nextToken = 1;
    void wake();

    // Frame notices cross from the frame threads through this list and an event counter
    // whose readiness the UI thread's loop watches.
    std::mutex _pendingMutex;
    std::vector<int64_t> _pending;
    int _wakeFd = -1;
    std::unique_ptr<QSocketNotifier> _wakeNotifier;
};

} // namespace platform
