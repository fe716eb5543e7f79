/*
 * Maps ids to weakly held textures and carries frame notices from any thread to listeners on the
 * UI thread. A notice queues its id under the mutex and raises an eventfd; the socket notifier
 * then runs wake(), which takes the whole queue and delivers each id. The mutex guards the pending
 * list alone, not the maps.
 */
#include "platform/channels/texture_registry.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace platform {

TextureRegistry::TextureRegistry() : _wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (_wakeFd >= 0) {
        _wakeNotifier = std::make_unique<QSocketNotifier>(_wakeFd, QSocketNotifier::Read);
        QObject::connect(_wakeNotifier.get(), &QSocketNotifier::activated, _wakeNotifier.get(),
                         [this] { wake(); });
    }
}

TextureRegistry::~TextureRegistry() {
    // The notifier goes first, so it never watches a closed descriptor.
    _wakeNotifier.reset();
    if (_wakeFd >= 0) {
        ::close(_wakeFd);
    }
}

int64_t TextureRegistry::registerTexture(const std::shared_ptr<ExternalTexture>& texture) {
    const int64_t id = _nextId++;
    _textures[id] = texture;
    return id;
}

void TextureRegistry::unregisterTexture(int64_t id) {
    _textures.erase(id);
}

std::shared_ptr<ExternalTexture> TextureRegistry::texture(int64_t id) const {
    const auto it = _textures.find(id);
    // An expired texture gives null here even while its id is still registered.
    return it == _textures.end() ? nullptr : it->second.lock();
}

void TextureRegistry::textureFrameAvailable(int64_t id) {
    {
        std::lock_guard lock(_pendingMutex);
        // Notices for 7, 7 and 3 before a wake leave 7 and 3 pending.
        if (std::find(_pending.begin(), _pending.end(), id) != _pending.end()) {
            return; // one notice per texture is enough
        }
        _pending.push_back(id);
    }
    if (_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)::write(_wakeFd, &one, sizeof one);
    }
}

// The counter is reset before the list is taken: a notice landing in between raises it again,
// which costs an empty wake at worst, whereas the other order could lose an id.
void TextureRegistry::wake() {
    uint64_t count = 0;
    (void)::read(_wakeFd, &count, sizeof count);
    std::vector<int64_t> ids;
    {
        std::lock_guard lock(_pendingMutex);
        ids.swap(_pending);
    }
    for (const int64_t id : ids) {
        deliver(id);
    }
}

uint64_t TextureRegistry::addFrameListener(int64_t id, FrameListener listener) {
    const uint64_t token = _nextToken++;
    _listeners[token] = {id, std::move(listener)};
    return token;
}

void TextureRegistry::removeFrameListener(uint64_t token) {
    _listeners.erase(token);
}

void TextureRegistry::deliver(int64_t id) {
    // A listener may add or remove listeners: run the ones present now that are still there.
    std::vector<uint64_t> tokens;
    for (const auto& [token, entry] : _listeners) {
        if (entry.first == id)
            tokens.push_back(token);
    }
    for (const uint64_t token : tokens) {
        const auto it = _listeners.find(token);
        if (it != _listeners.end()) {
            // Calls a copy, since a listener that removes itself would otherwise destroy the
            // function while it runs.
            FrameListener listener = it->second.second;
            listener();
        }
    }
}

} // namespace platform
