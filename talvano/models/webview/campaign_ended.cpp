/*
 * Reads the campaign's id; messageObject rejects anything but an object before integerKey looks
 * for the key.
 */
#include "talvano/models/webview/campaign_ended.h"

#include "talvano/models/webview/message_fields.h"

namespace talvano {

CampaignEnded CampaignEnded::fromJson(const nlohmann::ordered_json& json) {
    return CampaignEnded(detail::integerKey(detail::messageObject(json, "campaign end"), "id"));
}

} // namespace talvano
