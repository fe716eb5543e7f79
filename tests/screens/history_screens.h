#pragma once

#include "screen_registry.h"

namespace screens {

// The home screen's call history: each tab with its calls, an empty range, an open entry
// with the record player.
void historyAllScreen(ScreenContext& context);
void historyIncomingScreen(ScreenContext& context);
void historyOutgoingScreen(ScreenContext& context);
void historyMissedScreen(ScreenContext& context);
void historyEmptyScreen(ScreenContext& context);
void historyOpenEntryScreen(ScreenContext& context);

} // namespace screens
