#pragma once

#include "screen_registry.h"

namespace screens {

// The home screen of a signed-in user, and its app bar with the menu in their states.
void homeScreen(ScreenContext& context);
void homeMenuScreen(ScreenContext& context);
void homeMenuOperatorScreen(ScreenContext& context);

} // namespace screens
