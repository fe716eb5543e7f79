#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/system_tray_provider.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/state/authorization_data_provider.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/state/state.h"
#include "platform/windows/window_controller.h"

#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace mainwindowtest {

class RecordingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override {
        if (level >= platform::LogLevel::warning) {
            warnings << message;
        }
    }
    QStringList warnings;
};

// A shown main window with its controller, and a container wired to it the way the shell
// wires it; the end of the application is recorded instead of run.
struct MainWindowFixture {
    // `trayAvailable`: what the desktop says of its tray; Qt's answer (none offscreen) when unset.
    explicit MainWindowFixture(std::shared_ptr<talvano::EngineInstance> instance = nullptr,
                               std::optional<bool> trayAvailable = std::nullopt) {
        controller.setSize(QSize(360, 550));
        controller.show();
        std::vector<platform::Override> overrides{
            talvano::mainWindowControllerProvider.overrideWithValue(&controller),
            talvano::engineInstanceProvider.overrideWithValue(instance),
            talvano::appExitHooksProvider.overrideWithValue(talvano::AppExitHooks{
                [this] { steps << QStringLiteral("flushLog"); },
                [this] { steps << QStringLiteral("closeStore"); },
                [this](int status) { steps << QStringLiteral("exit %1").arg(status); }}),
            talvano::homeScreenHooksProvider.overrideWithValue(
                talvano::HomeScreenHooks{[this] { steps << QStringLiteral("call screen"); }}),
        };
        if (trayAvailable) {
            overrides.push_back(talvano::systemTrayAvailableProvider.overrideWithValue(
                std::function<bool()>([available = *trayAvailable] { return available; })));
        }
        container = std::make_unique<platform::ProviderContainer>(log, timers, overrides);
    }
    ~MainWindowFixture() { container.reset(); }

    void signIn(bool isOperator = false) {
        auto session = std::make_shared<talvano::AuthorizationData>();
        session->isOperator = isOperator;
        container->notifier(talvano::authorizationDataProvider).setState(session);
    }
    talvano::WindowState state() { return container->read(talvano::windowStateProvider); }
    talvano::WindowStateNotifier& notifier() { return container->notifier(talvano::windowStateProvider); }

    RecordingLogger log;
    platform::VirtualTimerFactory timers{log};
    QWidget window;
    platform::WindowController controller{window, 0};
    QStringList steps;
    std::unique_ptr<platform::ProviderContainer> container;
};

} // namespace mainwindowtest
