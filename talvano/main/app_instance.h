#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/async/timer_factory.h"
#include "platform/channels/plugin_registrar.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/store/store.h"
#include "platform/windows/window_controller.h"
#include "platform/windows/window_hub.h"
#include "talvano/main/app_hooks.h"
#include "talvano/main/log_relay.h"
#include "talvano/models/engine_instance.h"
#include "talvano/utils/app_log.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <random>

namespace talvano {

class AppLogMessageForwarder;
class LoadingOverlay;

// One window's application instance: its context, log, state container, plug-in
// registrar and root view; the main window's also owns the key/value store. It
// shares no object with another instance: they meet only through the hub.
class AppInstance final : public platform::WindowInstance {
public:
    // The hub's starter. Window 0 starts as the main window; any other id reads
    // its start request from the third argument. Start-up runs on from the event
    // loop; a main window that cannot open its store ends the process through
    // hooks->exit, a sub-window that cannot start closes itself.
    static std::unique_ptr<platform::WindowInstance> start(platform::WindowHub& hub,
                                                           platform::WindowId windowId, QStringList arguments,
                                                           std::shared_ptr<const AppHooks> hooks);
    ~AppInstance() override;

    // Whether start-up has run to the root view.
    bool started() const { return _started; }
    WindowType windowType() const { return _windowType; }
    const std::shared_ptr<EngineInstance>& engineInstance() const { return _engineInstance; }
    platform::ProviderContainer* container() const { return _container.get(); }
    platform::Store* store() const { return _store.get(); }
    AppLog* log() const { return _log.get(); }
    platform::PluginRegistrar& registrar() { return _registrar; }
    QWidget* rootView() const { return _rootView.data(); }
    // The main window's controller (none in a sub-window).
    platform::WindowController* windowController() const { return _windowController.get(); }
    LoadingOverlay* loadingOverlay() const;

private:
    AppInstance(platform::WindowHub& hub, platform::WindowId windowId, QStringList arguments,
                std::shared_ptr<const AppHooks> hooks);

    static QCoro::Task<void> run(AppInstance* self, std::weak_ptr<bool> alive);
    static QCoro::Task<bool> initMain(AppInstance* self, std::weak_ptr<bool> alive);
    static QCoro::Task<bool> initChild(AppInstance* self, std::weak_ptr<bool> alive);
    void initCommon();
    // The main window's composition: its boxes, controller, exit steps, first-frame
    // start-up and the services of the app-wide state.
    std::vector<platform::Override> mainOverrides();
    void finish(std::vector<platform::Override> overrides, const PreparedPage* page);
    QWidget* defaultRootView(const RootViewContext& context);
    void exitWith(int status);
    void logStarted();
    void fail(int status, const QString& line);

    platform::WindowLink _link;
    QStringList _arguments;
    std::shared_ptr<const AppHooks> _hooks;
    WindowType _windowType = WindowType::main;
    std::mt19937 _random{std::random_device{}()};
    std::shared_ptr<LogRelay> _relay = std::make_shared<LogRelay>();
    std::unique_ptr<platform::Store> _store;
    std::shared_ptr<EngineInstance> _engineInstance;
    std::unique_ptr<AppLog> _log;
    std::unique_ptr<AppLogMessageForwarder> _qtMessages;
    std::unique_ptr<platform::TimerFactory> _timers;
    platform::PluginRegistrar _registrar;
    std::unique_ptr<platform::WindowController> _windowController;
    std::unique_ptr<platform::ProviderContainer> _container;
    QPointer<QWidget> _rootView;
    // The call screen of the details pane: made once, shown by the pane while it is open.
    QPointer<QWidget> _callScreen;
    QPointer<LoadingOverlay> _overlay;
    bool _started = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvano
