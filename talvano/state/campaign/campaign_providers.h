#pragma once

#include "platform/state/state.h"
#include "talvano/state/campaign/campaign_notifier.h"

namespace talvano {

// The notifier of a campaign, made on first read and kept for the container's life: a
// campaign whose id was seen before gets its earlier notifier back.
extern const platform::NotifierProviderFamily<CampaignNotifier, Campaign> campaignProvider;

} // namespace talvano
