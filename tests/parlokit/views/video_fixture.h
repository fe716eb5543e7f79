#pragma once

#include "parlokit/providers/engine_state_fixture.h"

#include "host/plugins/parlokit/parlokit_plugin.h"
#include "parlokit/providers/video_providers.h"

#include "platform/channels/plugin_registrar.h"

#include <QString>

#include <memory>
#include <vector>

namespace videotest {

// The engine stand-in and the real video-texture plug-in on the container's registrar. The
// channel "parlokit" goes through a relay that records each call and its reply before the
// plug-in's answer goes back; a reply can be held back a while or replaced by a text.
class VideoStateTest : public statetest::EngineStateTest {
public:
    struct ChannelEvent {
        QString what; // "call" or "reply"
        QString method;
        QString rendererId;
        bool operator==(const ChannelEvent&) const = default;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    parlokit::AppVideoState videoState() { return container->read(parlokit::appVideoStateProvider); }
    parlokit::RendererState renderer(const QString& id) {
        return container->read(parlokit::rendererControllerProvider, id);
    }
    parlokit::RendererStateNotifier& rendererNotifier(const QString& id) {
        return container->notifier(parlokit::rendererControllerProvider, id);
    }
    QStringList engineRenderers();
    // Engine-side decoding of a renderer, through the stand-in's control.
    void startDecoding(const QString& id, int width, int height);
    void stopDecoding(const QString& id);
    // Runs the event loop until done() holds (bounded).
    bool waitFor(const std::function<bool()>& done);
    static QCoro::Task<platform::MethodOutcome> relay(VideoStateTest* self, std::weak_ptr<bool> alive, QString method,
                                                      nlohmann::ordered_json argument);

    platform::PluginRegistrar registrar;
    std::shared_ptr<host::ParlokitPlugin> plugin;
    // A delayed reply may come after the test: it must not touch the fixture then.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::vector<ChannelEvent> channelEvents;
    int replyDelayMs = 0;
    bool registerRepliesText = false;
};

} // namespace videotest
