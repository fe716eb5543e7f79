#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_hub.h"

namespace talvano {

// This instance's side of the multi-window hub: cross-window calls carry its window
// id, and EngineInstance::createNewInstance opens sub-windows through link.hub().
// The shell overrides it; without one (tests, tools) every call fails with noSuchWindow.
inline const platform::Provider<platform::WindowLink> windowLinkProvider{
    "windowLinkProvider", [](platform::Ref&) { return platform::WindowLink(); }};

} // namespace talvano
