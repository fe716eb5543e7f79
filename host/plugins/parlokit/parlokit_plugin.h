#pragma once

#include "host/plugins/parlokit/texture.h"

#include "platform/channels/method_channel.h"
#include "platform/channels/plugin_registrar.h"

#include <QString>

#include <map>
#include <memory>

namespace host {

// The video-texture plug-in: serves the method channel "parlokit" and keeps one texture per
// renderer id, made on the first "RendererRegisterTexture". UI thread only.
class ParlokitPlugin {
public:
    static constexpr const char* key = "ParlokitPlugin";

    // Makes the plug-in and serves its channel; the registrar keeps it under `key`.
    static std::shared_ptr<ParlokitPlugin> registerWithRegistrar(platform::PluginRegistrar& registrar);

    ParlokitPlugin(platform::MethodChannel channel, std::shared_ptr<platform::TextureRegistry> registry);
    ~ParlokitPlugin();
    ParlokitPlugin(const ParlokitPlugin&) = delete;
    ParlokitPlugin& operator=(const ParlokitPlugin&) = delete;

    // The answer to one call of the channel.
    platform::MethodOutcome handleMethodCall(const QString& method, const nlohmann::ordered_json& argument);

    // The renderer's texture id, made and registered on the first request.
    int64_t createTexture(const QString& rendererId);
    // The texture kept for the renderer, or none.
    std::shared_ptr<Texture> texture(const QString& rendererId) const;

private:
    platform::MethodChannel _methodChannel;
    std::shared_ptr<platform::TextureRegistry> _textureRegistry;
    std::map<QString, std::shared_ptr<Texture>> _textureMap;
};

} // namespace host
