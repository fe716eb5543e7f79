#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/main_window/main_window_hooks.h"

#include "platform/log/logger.h"
#include "platform/state/state.h"
#include "platform/windows/window_controller.h"

namespace talvano {

// The one way the application ends itself, in this order: hide the main window, stop
// the SIP engine's client (when there is one), flush the log, close the store, leave with
// status 0. A failing step is logged and the next one still runs.
void appExit(platform::WindowController* mainWindow, const AppExitHooks& hooks, platform::Logger& logger);
void appExit(platform::Ref& ref);
void appExit(platform::ProviderContainer& container);

} // namespace talvano
