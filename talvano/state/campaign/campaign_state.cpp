#include "talvano/state/campaign/campaign_state.h"

namespace talvano {

QString campaignText(const Campaign& campaign) {
    return QStringLiteral("Campaign(id: ") + QString::number(campaign.id) + QStringLiteral(", name: ") +
           campaign.name + QLatin1Char(')');
}

QString campaignClientCallText(const CampaignClientCall& client) {
    return QStringLiteral("CampaignClientCall(id: ") + QString::number(client.id) +
           QStringLiteral(", name: ") + client.name + QStringLiteral(", info: ") + client.info +
           QLatin1Char(')');
}

QString CampaignState::toString() const {
    const QString campaign = QStringLiteral("campaign: ") + campaignText(_campaign);
    switch (_kind) {
    case Kind::init:
        return QStringLiteral("CampaignState.init(") + campaign + QLatin1Char(')');
    case Kind::idle:
        return QStringLiteral("CampaignState.idle(") + campaign + QLatin1Char(')');
    case Kind::calling:
        return QStringLiteral("CampaignState.calling(") + campaign + QStringLiteral(", currentClient: ") +
               (_currentClient ? campaignClientCallText(*_currentClient) : QStringLiteral("null")) +
               QStringLiteral(", callId: ") + _callId.value_or(QStringLiteral("null")) + QLatin1Char(')');
    case Kind::afterCall:
        return QStringLiteral("CampaignState.afterCall(") + campaign + QLatin1Char(')');
    case Kind::finished:
        return QStringLiteral("CampaignState.finished(") + campaign + QLatin1Char(')');
    case Kind::error:
        return QStringLiteral("CampaignState.error(") + campaign + QLatin1Char(')');
    }
    return {};
}

} // namespace talvano
