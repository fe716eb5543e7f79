#pragma once

#include "screen_registry.h"

namespace screens {

// The generic widgets shown over a plain window.
void loadingStatusScreen(ScreenContext& context);
void loadingErrorScreen(ScreenContext& context);
void errorAlertScreen(ScreenContext& context);
void infoAlertWithoutButtonsScreen(ScreenContext& context);

} // namespace screens
