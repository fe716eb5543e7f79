#pragma once

#include "screen_registry.h"

namespace screens {

// The home screen of a signed-in user, and its app bar with the menu in their states.
void homeScreen(ScreenContext& context);
void homeMenuScreen(ScreenContext& context);
void homeMenuOperatorScreen(ScreenContext& context);
// The home screen of an operator with the ACD panel: waiting for the operator while the card
// page loads and once it is ready, on a break, and online waiting for a call.
void homeOperatorAwaitingCardScreen(ScreenContext& context);
void homeOperatorAwaitingOperatorScreen(ScreenContext& context);
void homeOperatorAwayScreen(ScreenContext& context);
void homeOperatorBreakScreen(ScreenContext& context);
void homeOperatorOnlineScreen(ScreenContext& context);

} // namespace screens
