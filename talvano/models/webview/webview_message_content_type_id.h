#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace talvano {

// The kinds of message the account page and the application exchange.
enum class WebviewMessageContentTypeId {
    campaignBegin,
    campaignClientCallBegin,
    campaignClientCallEnded,
    campaignStarted,
    campaignEnded,
};

// "campaign_begin" for campaignBegin, and so on.
std::string wireName(WebviewMessageContentTypeId type);
// The member with that wire name, or none.
std::optional<WebviewMessageContentTypeId> webviewMessageContentTypeIdByWireName(const std::string& name);
// Every wire name, in member order.
const std::vector<std::string>& webviewMessageWireNames();
// "WebviewMessageContentTypeId." + member name.
QString toText(WebviewMessageContentTypeId type);

} // namespace talvano
