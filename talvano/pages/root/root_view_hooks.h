#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"

#include <functional>

namespace talvano {

// The main window's first-frame step belongs to the app-wide state: read its controller,
// ensureThatParloIsRunning, then initApp. The shell overrides this; unset, nothing starts.
struct FirstFrameHook {
    std::function<void()> afterFirstFrame;
};

inline const platform::Provider<FirstFrameHook> firstFrameHookProvider{
    "firstFrameHookProvider", [](platform::Ref&) { return FirstFrameHook{}; }};

} // namespace talvano
