#pragma once

#include "host/plugins/webpane/browser_engine.h"

#include "platform/channels/event_sink.h"
#include "platform/channels/method_channel.h"
#include "platform/channels/plugin_registrar.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace host {

// The embedded-browser plug-in: serves the method channel "webpane". It answers the
// version query itself; browsers come from the browser engine, which it opens on the first
// "createBrowser". Without an engine every browser method is answered "not implemented".
// UI thread only.
class WebpanePlugin {
public:
    static constexpr const char* key = "WebpanePlugin";
    // Gives the engine, or none when there is no engine to open.
    using EngineLoader = std::function<std::unique_ptr<BrowserEngine>()>;

    static std::shared_ptr<WebpanePlugin> registerWithRegistrar(platform::PluginRegistrar& registrar,
                                                                EngineLoader loader = openEngineLibrary);

    // The engine library next to the executable, opened on first use; none when it is not there.
    static std::unique_ptr<BrowserEngine> openEngineLibrary();
    // "Linux " followed by the operating system's version text.
    static QString platformVersion();

    WebpanePlugin(platform::PluginRegistrar& registrar, EngineLoader loader);
    ~WebpanePlugin();
    WebpanePlugin(const WebpanePlugin&) = delete;
    WebpanePlugin& operator=(const WebpanePlugin&) = delete;

    platform::MethodOutcome handleMethodCall(const QString& method, const nlohmann::ordered_json& argument);

private:
    // The first creation opens and starts the engine in steps, a turn of the event loop each.
    static QCoro::Task<platform::MethodOutcome> createWhenStarted(std::weak_ptr<WebpanePlugin> weak,
                                                                  nlohmann::ordered_json argument);
    void loadEngine();
    platform::MethodOutcome createBrowser(const nlohmann::ordered_json& argument);
    void serveBrowser(std::int64_t id);
    void pushEvent(std::int64_t id, nlohmann::ordered_json event);

    struct Browser {
        platform::EventSink sink;
        // Events that came before anyone listened.
        std::vector<nlohmann::ordered_json> early;
    };

    platform::PluginRegistrar& _registrar;
    platform::MethodChannel _methodChannel;
    EngineLoader _loader;
    bool _engineTried = false;
    bool _engineStarted = false;
    std::unique_ptr<BrowserEngine> _engine;
    std::map<std::int64_t, Browser> _browsers;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace host
