#pragma once

#include "screen_registry.h"

namespace screens {

// The settings page: its side menu and each sub-page, for a signed-in user.
void settingsMenuScreen(ScreenContext& context);
void settingsCommonScreen(ScreenContext& context);
void settingsAudioScreen(ScreenContext& context);
void settingsCodecsScreen(ScreenContext& context);
void settingsNotificationsScreen(ScreenContext& context);
void settingsAboutScreen(ScreenContext& context);

} // namespace screens
