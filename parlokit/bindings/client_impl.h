#pragma once

#include "parlokit/bindings/client.h"
#include "parlokit/bindings/native_base.h"

#include "platform/parlo/parlo_abi.h"

namespace parlokit {

// The engine object behind a handle. It owns the handle and never releases it: the
// engine side drops its object through the finalizer registration, and the one
// client lives until the process ends.
class ClientImpl final : public NativeBase, public Client {
public:
    explicit ClientImpl(parlo_Client* handle) : NativeBase(handle) {}

    bool initLibrary(int level) override;
    bool startLibrary(const QString& configPath, const QString& assetFolder) override;
    void loadSignals(CallNotifier& call, ConfigurationNotifier& configuration, PresenceNotifier& presence,
                     VideoNotifier& video) override;
    int exit() override;
    QStringList renderers() override;
    bool addRenderer(const QString& id, uint32_t width, uint32_t height) override;
    void updateRendererDims(const QString& id, int width, int height) override;
    void removeRenderer(const QString& id) override;
    RendererConfiguration getRendererConf(const QString& id) override;

private:
    parlo_Client* native() const { return static_cast<parlo_Client*>(handle()); }
};

} // namespace parlokit
