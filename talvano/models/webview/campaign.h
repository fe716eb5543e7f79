#pragma once

#include "talvano/models/webview/webview_message_contents.h"

#include <QString>

#include <cstdint>

namespace talvano {

// An outbound campaign the account page announces ("campaign_begin"); equal by id.
class Campaign final : public WebviewMessageContents {
public:
    Campaign(std::int64_t id, QString name) : id(id), name(std::move(name)) {}

    // Reads the "message" object; throws WebviewMessageTypeError for a key of the wrong type.
    static Campaign fromJson(const nlohmann::ordered_json& json);

    WebviewMessageContentTypeId type() const override { return WebviewMessageContentTypeId::campaignBegin; }
    // Only pages send it: throws UnimplementedError.
    nlohmann::ordered_json toJson() const override;

    bool operator==(const Campaign& other) const { return id == other.id; }
    // By id as well, so that ordered maps agree with equality.
    bool operator<(const Campaign& other) const { return id < other.id; }

    std::int64_t id;
    QString name;
};

} // namespace talvano
