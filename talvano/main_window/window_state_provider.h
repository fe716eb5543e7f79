#pragma once

#include "talvano/main_window/window_state_notifier.h"

#include "platform/state/state.h"

#include <memory>

namespace talvano {

// Made on first read (the sign-in page reads it first); lives as long as the main window.
inline const platform::NotifierProvider<WindowStateNotifier> windowStateProvider{
    "windowStateProvider", [](platform::Ref& ref) { return std::make_unique<WindowStateNotifier>(ref); }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::WindowState);
