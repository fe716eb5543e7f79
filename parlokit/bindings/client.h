#pragma once

#include "parlokit/bindings/renderer_configuration.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace parlokit {

class CallNotifier;
class ConfigurationNotifier;
class PresenceNotifier;
class VideoNotifier;

// The engine object: start, listener registration, exit and video renderers.
// Every operation runs on the UI thread and blocks it until the engine returns.
class Client {
public:
    virtual ~Client() = default;

    // A new engine object, made and registered with the engine.
    static std::shared_ptr<Client> make();

    virtual bool initLibrary(int level) = 0;
    // True when the engine runs. The asset folder always goes as a present optional text.
    virtual bool startLibrary(const QString& configPath, const QString& assetFolder) = 0;
    virtual void loadSignals(CallNotifier& call, ConfigurationNotifier& configuration,
                             PresenceNotifier& presence, VideoNotifier& video) = 0;
    virtual int exit() = 0;
    virtual QStringList renderers() = 0;
    virtual bool addRenderer(const QString& id, uint32_t width, uint32_t height) = 0;
    virtual void updateRendererDims(const QString& id, int width, int height) = 0;
    virtual void removeRenderer(const QString& id) = 0;
    virtual RendererConfiguration getRendererConf(const QString& id) = 0;
};

} // namespace parlokit
