#pragma once

#include "screen_registry.h"

namespace screens {

// The main window's root view and its route pages, signed out.
void signInPageScreen(ScreenContext& context);
void rootViewSignedOutScreen(ScreenContext& context);

} // namespace screens
