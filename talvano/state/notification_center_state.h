#pragma once

#include "platform/state/state.h"

namespace talvano {

// The desktop notification centre's state as the settings read it.
enum class NotificationCenterState { loading, active, paused, notSupported, error };

// The centre's current state. Until the notification centre publishes its own, the main
// window offers no desktop notifications and the settings leave their switch out.
inline const platform::StateProvider<NotificationCenterState> notificationCenterStateProvider{
    "notificationCenterStateProvider", [](platform::Ref&) { return NotificationCenterState::notSupported; }};

} // namespace talvano
