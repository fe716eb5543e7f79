/*
 * Carries a bare campaign id towards the page. It has no reader, because the envelope refuses this
 * kind when a page sends it.
 */
#pragma once

#include "talvano/models/webview/webview_message_contents.h"

#include <cstdint>

namespace talvano {

// The application's answer that a campaign has started ("campaign_beginned").
class CampaignStarted final : public WebviewMessageContents {
public:
    explicit CampaignStarted(std::int64_t id) : id(id) {}

    WebviewMessageContentTypeId type() const override { return WebviewMessageContentTypeId::campaignStarted; }
    // Id 7 gives {"id":7}, which the envelope places under "message".
    nlohmann::ordered_json toJson() const override { return {{"id", id}}; }

    bool operator==(const CampaignStarted& other) const { return id == other.id; }

    std::int64_t id;
};

} // namespace talvano
