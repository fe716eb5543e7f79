#pragma once

#include "talvano/models/webview/webview_message_contents.h"

#include <QString>

#include <cstdint>

namespace talvano {

// A client of the running campaign to be called ("campaign_client_call").
class CampaignClientCall final : public WebviewMessageContents {
public:
    CampaignClientCall(std::int64_t id, QString name, QString info)
        : id(id), name(std::move(name)), info(std::move(info)) {}

    // Reads the "message" object, testing the types of the keys it does not keep as well;
    // throws WebviewMessageTypeError.
    static CampaignClientCall fromJson(const nlohmann::ordered_json& json);

    WebviewMessageContentTypeId type() const override {
        return WebviewMessageContentTypeId::campaignClientCallBegin;
    }
    // Only pages send it: throws UnimplementedError.
    nlohmann::ordered_json toJson() const override;

    // "sip:outbound_" + id + "@" + domainName.
    QString getAor(const QString& domainName) const;

    bool operator==(const CampaignClientCall& other) const {
        return id == other.id && name == other.name && info == other.info;
    }

    std::int64_t id;
    QString name;
    QString info;
};

} // namespace talvano
