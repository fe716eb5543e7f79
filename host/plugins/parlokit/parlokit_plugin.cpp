/*
 * Answers the channel's register and unregister calls from a map of renderer id to texture. Both
 * method names get the same kind of handler, which leads to handleMethodCall; that checks the
 * method and the argument, then goes to createTexture or erases the entry. The map has no lock, so
 * calls must stay on one thread.
 */
#include "host/plugins/parlokit/parlokit_plugin.h"

#include <cstdio>

namespace host {

namespace {

const QString registerTextureMethod = QStringLiteral("RendererRegisterTexture");
const QString unregisterTextureMethod = QStringLiteral("RendererUnregisterTexture");

void videoDebug(const QString& method, const nlohmann::ordered_json& argument) {
    // Renderer ids and method names only: nothing here is a secret.
    const std::string shown = argument.is_string() ? argument.get<std::string>() : argument.dump();
    std::fprintf(stderr, "VIDEO_DEBUG ParlokitPlugin calling method %s for rendererId %s\n",
                 method.toUtf8().constData(), shown.c_str());
}

} // namespace

std::shared_ptr<ParlokitPlugin> ParlokitPlugin::registerWithRegistrar(platform::PluginRegistrar& registrar) {
    auto plugin = std::make_shared<ParlokitPlugin>(registrar.methodChannel(QStringLiteral("parlokit")),
                                                   registrar.textures());
    // Handlers capture only this weak pointer, so a handler kept by the plug-in's own channel does
    // not keep the plug-in alive; a call that comes after its end gets notImplemented.
    std::weak_ptr<ParlokitPlugin> weak = plugin;
    for (const QString& method : {registerTextureMethod, unregisterTextureMethod}) {
        plugin->_methodChannel.setMethodHandler(
            method, [weak, method](nlohmann::ordered_json argument) -> QCoro::Task<platform::MethodOutcome> {
                auto self = weak.lock();
                if (!self) {
                    co_return platform::MethodOutcome::notImplemented();
                }
                co_return self->handleMethodCall(method, argument);
            });
    }
    registrar.addPlugin(QString::fromLatin1(key), plugin);
    return plugin;
}

ParlokitPlugin::ParlokitPlugin(platform::MethodChannel channel,
                               std::shared_ptr<platform::TextureRegistry> registry)
    : _methodChannel(std::move(channel)), _textureRegistry(std::move(registry)) {}

ParlokitPlugin::~ParlokitPlugin() {
    // The channel member still exists here: members are destroyed after this body.
    _methodChannel.removeMethodHandlers();
}

platform::MethodOutcome ParlokitPlugin::handleMethodCall(const QString& method,
                                                         const nlohmann::ordered_json& argument) {
    videoDebug(method, argument);
    // Checked before the argument, so an unknown method gets notImplemented even when its argument
    // is not a text.
    if (method != registerTextureMethod && method != unregisterTextureMethod) {
        return platform::MethodOutcome::notImplemented();
    }
    if (!argument.is_string()) {
        return platform::MethodOutcome::error(QStringLiteral("bad_argument"),
                                              QStringLiteral("the renderer id must be a text"));
    }
    const QString rendererId = QString::fromStdString(argument.get<std::string>());
    if (method == registerTextureMethod) {
        return platform::MethodOutcome::success(createTexture(rendererId));
    }
    // An id not in the map erases nothing and still succeeds. Only the map's reference goes;
    // registering the id again makes a new texture.
    _textureMap.erase(rendererId);
    return platform::MethodOutcome::success(argument);
}

int64_t ParlokitPlugin::createTexture(const QString& rendererId) {
    // Registering can be repeated: a second call for "r1" gets the first call's texture id and
    // adds no entry.
    if (const auto it = _textureMap.find(rendererId); it != _textureMap.end()) {
        return it->second->textureId();
    }
    auto texture = Texture::createTexture(rendererId, _textureRegistry);
    // Read before the move below, which leaves `texture` empty.
    const int64_t id = texture->textureId();
    _textureMap.emplace(rendererId, std::move(texture));
    return id;
}

std::shared_ptr<Texture> ParlokitPlugin::texture(const QString& rendererId) const {
    const auto it = _textureMap.find(rendererId);
    return it == _textureMap.end() ? nullptr : it->second;
}

} // namespace host
