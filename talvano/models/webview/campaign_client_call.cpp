/*
 * Turns a page's client call message into a record of id, name and info, and derives the SIP
 * address from that id. A single badly typed key rejects the message as a whole.
 */
#include "talvano/models/webview/campaign_client_call.h"

#include "talvano/models/webview/message_fields.h"

#include <vector>

namespace talvano {

CampaignClientCall CampaignClientCall::fromJson(const nlohmann::ordered_json& json) {
    const auto& message = detail::messageObject(json, "campaign client call");
    const std::int64_t id = detail::integerKey(message, "id");
    QString name = detail::textKey(message, "name");
    // The client's numbers, "externalId" and "statusId" must have their types but are not kept.
    std::vector<QString> numbers;
    // Gaps are allowed: with just "number0" and "number4" two texts are read. A key that is
    // present but null still throws.
    for (int i = 0; i <= 9; ++i) {
        const std::string key = "number" + std::to_string(i);
        if (message.contains(key)) {
            numbers.push_back(detail::textKey(message, key.c_str()));
        }
    }
    QString info = detail::textKey(message, "info");
    // This key may be missing or null, unlike "statusId", which has to be an integer.
    if (const auto it = message.find("externalId");
        it != message.end() && !it->is_null() && !it->is_string()) {
        throw WebviewMessageTypeError("\"externalId\" is not a text");
    }
    (void)detail::integerKey(message, "statusId");
    return CampaignClientCall(id, std::move(name), std::move(info));
}

nlohmann::ordered_json CampaignClientCall::toJson() const {
    throw UnimplementedError("CampaignClientCallMessage cannot be sent to webview");
}

QString CampaignClientCall::getAor(const QString& domainName) const {
    return QStringLiteral("sip:outbound_") + QString::number(id) + QLatin1Char('@') + domainName;
}

} // namespace talvano
