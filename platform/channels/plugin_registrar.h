#pragma once

#include "platform/channels/event_channel.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/texture_registry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace platform {

class ChannelHub;

// The channels of one application instance. The host registers its plug-ins
// here (each under a key unique within the registrar, kept alive as long as
// the registrar); plug-ins serve channels by name, and the application looks
// the same names up. Instances never share a registrar. UI thread only.
class PluginRegistrar {
public:
    PluginRegistrar();
    ~PluginRegistrar();
    PluginRegistrar(const PluginRegistrar&) = delete;
    PluginRegistrar& operator=(const PluginRegistrar&) = delete;

    MethodChannel methodChannel(const QString& name) const { return MethodChannel(name, *this); }
    EventChannel eventChannel(const QString& name) const { return EventChannel(name, *this); }

    // Keeps the plug-in object alive; throws std::invalid_argument for a key
    // already registered.
    void addPlugin(const QString& key, std::shared_ptr<void> plugin);
    // The keys in the order the plug-ins were added.
    QStringList pluginKeys() const;

    std::weak_ptr<ChannelHub> hub() const { return _hub; }
    // The instance's external textures: plug-ins register them, views draw them by id.
    const std::shared_ptr<TextureRegistry>& textures() const { return _textures; }

private:
    std::shared_ptr<ChannelHub> _hub;
    std::shared_ptr<TextureRegistry> _textures;
    // Declared after the hub, so plug-ins go first and may still unregister.
    std::vector<std::pair<QString, std::shared_ptr<void>>> _plugins;
};

} // namespace platform
