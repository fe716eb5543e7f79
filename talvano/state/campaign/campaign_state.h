#pragma once

#include "talvano/models/webview/campaign.h"
#include "talvano/models/webview/campaign_client_call.h"

#include <QString>

#include <optional>

namespace talvano {

// Where one outbound campaign stands. Immutable; every variant holds the campaign.
class CampaignState {
public:
    // afterCall and error are declared for the page's later steps; nothing enters them yet.
    enum class Kind { init, idle, calling, afterCall, finished, error };

    static CampaignState init(Campaign campaign) { return {Kind::init, std::move(campaign)}; }
    static CampaignState idle(Campaign campaign) { return {Kind::idle, std::move(campaign)}; }
    static CampaignState calling(Campaign campaign, CampaignClientCall currentClient,
                                 std::optional<QString> callId = std::nullopt) {
        CampaignState state{Kind::calling, std::move(campaign)};
        state._currentClient = std::move(currentClient);
        state._callId = std::move(callId);
        return state;
    }
    static CampaignState afterCall(Campaign campaign) { return {Kind::afterCall, std::move(campaign)}; }
    static CampaignState finished(Campaign campaign) { return {Kind::finished, std::move(campaign)}; }
    static CampaignState error(Campaign campaign) { return {Kind::error, std::move(campaign)}; }

    Kind kind() const { return _kind; }
    const Campaign& campaign() const { return _campaign; }
    // Only while calling.
    const std::optional<CampaignClientCall>& currentClient() const { return _currentClient; }
    const std::optional<QString>& callId() const { return _callId; }

    // The same variant with equal campaigns and, while calling, equal clients.
    bool operator==(const CampaignState& other) const {
        return _kind == other._kind && _campaign == other._campaign && _currentClient == other._currentClient;
    }

    // "CampaignState.init(campaign: …)" and so on.
    QString toString() const;

private:
    CampaignState(Kind kind, Campaign campaign) : _kind(kind), _campaign(std::move(campaign)) {}

    Kind _kind;
    Campaign _campaign;
    std::optional<CampaignClientCall> _currentClient;
    std::optional<QString> _callId;
};

// "Campaign(id: 12, name: Spring)".
QString campaignText(const Campaign& campaign);
// "CampaignClientCall(id: 77, name: …, info: …)".
QString campaignClientCallText(const CampaignClientCall& client);

} // namespace talvano
