#include "platform/channels/texture_registry.h"

#include <QMetaObject>

#include <vector>

namespace platform {

TextureRegistry::TextureRegistry() : _receiver(std::make_unique<QObject>()) {}

TextureRegistry::~TextureRegistry() = default;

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
    return it == _textures.end() ? nullptr : it->second.lock();
}

void TextureRegistry::textureFrameAvailable(int64_t id) {
    // Posting to an object of the UI thread is safe from any thread; the notice is
    // dropped if the registry goes first.
    QMetaObject::invokeMethod(
        _receiver.get(), [this, id] { deliver(id); }, Qt::QueuedConnection);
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
            FrameListener listener = it->second.second;
            listener();
        }
    }
}

} // namespace platform
