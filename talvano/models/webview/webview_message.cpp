/*
 * Wraps and unwraps the messages exchanged with a page. An incoming map is put under "body", its
 * "type" text is matched to a kind, and that kind's reader builds the contents from "message".
 * Outgoing contents are written either as the "body" envelope or as a script call carrying type
 * and message.
 */
#include "talvano/models/webview/webview_message.h"

#include "talvano/models/webview/campaign.h"
#include "talvano/models/webview/campaign_client_call.h"
#include "talvano/models/webview/campaign_ended.h"
#include "talvano/models/webview/webview_message_errors.h"

namespace talvano {

namespace {

const std::string unreadable = "Cannot convert the provided data from webview.";

// Page text bound for an error message, which may reach the log: one line, bounded.
std::string shownValue(const nlohmann::ordered_json& value) {
    // A text is shown without JSON quotes; other values appear as their JSON.
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    constexpr std::size_t limit = 80;
    // The limit counts bytes: a text of 100 becomes its first 80 plus three dots.
    if (text.size() > limit) {
        text.resize(limit);
        text += "...";
    }
    return text;
}

} // namespace

WebviewMessage WebviewMessage::fromWebview(const nlohmann::ordered_json& map) {
    // Adds the envelope so that posted maps and stored envelopes go through the same checks.
    return fromJson(nlohmann::ordered_json{{"body", map}});
}

WebviewMessage WebviewMessage::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object() || !json.contains("body")) {
        throw WebviewMessageArgumentError(json, "json", unreadable);
    }
    return WebviewMessage(_dataFromJson(json["body"]));
}

nlohmann::ordered_json WebviewMessage::toJson() const {
    return {{"body", body->toJson()}};
}

// Needs a body that is not null. Kinds that only pages send throw UnimplementedError here, from
// their toJson.
QString WebviewMessage::toWebview() const {
    const nlohmann::ordered_json message = {{"type", wireName(body->type())}, {"message", body->toJson()}};
    // A JSON object is also a script literal, so the page receives an object, not a text.
    return QStringLiteral("window.postMessage(") + QString::fromStdString(message.dump()) + QLatin1Char(')');
}

std::shared_ptr<const WebviewMessageContents>
WebviewMessage::_dataFromJson(const nlohmann::ordered_json& value) {
    // The presence tests come before the indexing because reading a missing key of a const JSON
    // object with [] is undefined.
    if (!value.is_object() || !value.contains("type") || !value.contains("message") ||
        value["type"].is_null()) {
        throw WebviewMessageArgumentError(value, "json", unreadable);
    }
    const auto& type = value["type"];
    // A type that is not a text yields no member, so 5 gets the same error as an unknown name,
    // shown as "5".
    const auto member = type.is_string() ? webviewMessageContentTypeIdByWireName(type.get<std::string>())
                                         : std::optional<WebviewMessageContentTypeId>();
    if (!member) {
        std::string names;
        for (const auto& name : webviewMessageWireNames()) {
            names += (names.empty() ? "" : ", ") + name;
        }
        throw WebviewMessageArgumentError(
            type, "type", "\"" + shownValue(type) + "\" is not one of the supported values: " + names);
    }
    const auto& message = value["message"];
    // Two kinds have a known wire name but are refused when received, which gives a clearer error
    // than an unknown type.
    switch (*member) {
    case WebviewMessageContentTypeId::campaignBegin:
        return std::make_shared<Campaign>(Campaign::fromJson(message));
    case WebviewMessageContentTypeId::campaignClientCallBegin:
        return std::make_shared<CampaignClientCall>(CampaignClientCall::fromJson(message));
    case WebviewMessageContentTypeId::campaignEnded:
        return std::make_shared<CampaignEnded>(CampaignEnded::fromJson(message));
    case WebviewMessageContentTypeId::campaignClientCallEnded:
        throw WebviewMessageArgumentError(value, "json",
                                          "CampaignClientCallEndedMessage cannot be received from Webview.");
    case WebviewMessageContentTypeId::campaignStarted:
        throw WebviewMessageArgumentError(value, "json",
                                          "CampaignStartedMessage cannot be received from Webview.");
    }
    // Reached only by a kind that has no case above.
    throw WebviewMessageArgumentError(value, "json", unreadable);
}

} // namespace talvano
