/*
 * Carries a bare campaign id in both directions: read from a page's message, and written back as
 * an object with that one key.
 */
#pragma once

#include "talvano/models/webview/webview_message_contents.h"

#include <cstdint>

namespace talvano {

// The account page ends the running campaign ("campaign_end").
class CampaignEnded final : public WebviewMessageContents {
public:
    explicit CampaignEnded(std::int64_t id) : id(id) {}

    static CampaignEnded fromJson(const nlohmann::ordered_json& json);

    WebviewMessageContentTypeId type() const override { return WebviewMessageContentTypeId::campaignEnded; }
    // The nested braces build an object, not an array: id 7 gives {"id":7}.
    nlohmann::ordered_json toJson() const override { return {{"id", id}}; }

    bool operator==(const CampaignEnded& other) const { return id == other.id; }

    std::int64_t id;
};

} // namespace talvano
