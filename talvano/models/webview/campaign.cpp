/*
 * Builds a Campaign by checking the message's shape before its two keys; the way back throws, as
 * this kind is not sent to a page.
 */
#include "talvano/models/webview/campaign.h"

#include "talvano/models/webview/message_fields.h"

namespace talvano {

Campaign Campaign::fromJson(const nlohmann::ordered_json& json) {
    const auto& message = detail::messageObject(json, "campaign");
    return Campaign(detail::integerKey(message, "id"), detail::textKey(message, "name"));
}

nlohmann::ordered_json Campaign::toJson() const {
    throw UnimplementedError("CampaignBeginMessage cannot be sent to webview");
}

} // namespace talvano
