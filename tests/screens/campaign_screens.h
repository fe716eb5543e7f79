#pragma once

#include "screen_registry.h"

namespace screens {

// The campaign band of an operator's home screen in each state a campaign goes through, and
// the home screen while a campaign waits for its next client.
void campaignInitScreen(ScreenContext& context);
void campaignIdleScreen(ScreenContext& context);
void campaignCallingScreen(ScreenContext& context);
void campaignFinishedScreen(ScreenContext& context);
void homeCampaignScreen(ScreenContext& context);

} // namespace screens
