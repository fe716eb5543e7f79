#include "talvano/state/campaign/campaign_providers.h"

namespace talvano {

const platform::NotifierProviderFamily<CampaignNotifier, Campaign> campaignProvider{
    "campaignProvider", [](platform::Ref& ref, const Campaign& campaign) {
        return std::make_unique<CampaignNotifier>(ref, campaign);
    }};

} // namespace talvano
