/*
 * Owns one application instance's channel hub, texture registry and plug-ins. The plug-ins sit in
 * a vector in order of addition, which serves both the key listing and the reverse teardown.
 */
#include "platform/channels/plugin_registrar.h"

#include "platform/channels/channel_hub.h"

#include <stdexcept>

namespace platform {

PluginRegistrar::PluginRegistrar()
    : _hub(std::make_shared<ChannelHub>()), _textures(std::make_shared<TextureRegistry>()) {}

PluginRegistrar::~PluginRegistrar() {
    // Newest first, the reverse of registration.
    while (!_plugins.empty()) {
        // Members are destroyed only after this body, so the hub and the textures still exist
        // while each plug-in is released.
        _plugins.pop_back();
    }
}

void PluginRegistrar::addPlugin(const QString& key, std::shared_ptr<void> plugin) {
    for (const auto& entry : _plugins) {
        if (entry.first == key) {
            throw std::invalid_argument("plug-in key already registered: " + key.toStdString());
        }
    }
    _plugins.emplace_back(key, std::move(plugin));
}

QStringList PluginRegistrar::pluginKeys() const {
    QStringList keys;
    for (const auto& entry : _plugins) {
        keys.append(entry.first);
    }
    return keys;
}

} // namespace platform
