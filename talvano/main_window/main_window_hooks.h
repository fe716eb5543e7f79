#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "platform/windows/window_controller.h"

#include <functional>

namespace talvano {

// The main window's controller. The shell overrides this with the controller of window 0;
// without one the window state holder cannot be made.
inline const platform::Provider<platform::WindowController*> mainWindowControllerProvider{
    "mainWindowControllerProvider", [](platform::Ref&) -> platform::WindowController* { return nullptr; }};

// The steps of the application's end that belong to the shell; the shell overrides this.
// Unset steps are skipped, and an unset `exit` leaves the event loop with QCoreApplication::exit.
struct AppExitHooks {
    std::function<void()> flushLog;
    std::function<void()> closeStore;
    std::function<void(int)> exit;
};

inline const platform::Provider<AppExitHooks> appExitHooksProvider{
    "appExitHooksProvider", [](platform::Ref&) { return AppExitHooks{}; }};

// What entering the home screen needs of the screens above this layer: putting the call
// screen into the details pane. The shell overrides this once that screen exists.
struct HomeScreenHooks {
    std::function<void()> showCallScreenInDetails;
};

inline const platform::Provider<HomeScreenHooks> homeScreenHooksProvider{
    "homeScreenHooksProvider", [](platform::Ref&) { return HomeScreenHooks{}; }};

} // namespace talvano

PLATFORM_STATE_EXTERN(platform::WindowController*);
PLATFORM_STATE_EXTERN(talvano::AppExitHooks);
PLATFORM_STATE_EXTERN(talvano::HomeScreenHooks);
