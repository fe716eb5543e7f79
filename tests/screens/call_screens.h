#pragma once

#include "screen_registry.h"

namespace screens {

// The dial pane, the active calls and the call screen over the engine stand-in.
void dialPadScreen(ScreenContext& context);
void activeCallsScreen(ScreenContext& context);
void incomingCallScreen(ScreenContext& context);
void callOnHoldScreen(ScreenContext& context);
void dtmfDialogScreen(ScreenContext& context);
void transferDialogScreen(ScreenContext& context);
void conferenceScreen(ScreenContext& context);

} // namespace screens
