/*
 * Converts notifications to and from JSON with a "runtimeType" tag that selects the kind. Writing
 * takes the tag from the variant's active alternative, and reading compares the tag to pick the
 * record type to decode. Button action names are mapped through a pair of parallel tables.
 */
#include "talvano/models/notification_data.h"

#include <string>

namespace talvano {

namespace {

// The order must follow the enumerators, since the name lookup uses the enum value as an index.
// The table below must keep the same order for the reverse lookup.
constexpr std::string_view actionNames[] = {"answerCall", "terminateCall", "openChat"};
constexpr NotificationActionType actionMembers[] = {NotificationActionType::answerCall,
                                                    NotificationActionType::terminateCall,
                                                    NotificationActionType::openChat};

template <class Kind> NotificationData readKind(const platform::Json& json) {
    return platform::fromJson<Kind>(json);
}

} // namespace

std::string_view notificationActionTypeName(NotificationActionType type) {
    return actionNames[static_cast<std::size_t>(type)];
}

std::optional<NotificationActionType> notificationActionTypeFromName(std::string_view name) {
    for (std::size_t i = 0; i < std::size(actionNames); ++i) {
        if (actionNames[i] == name) {
            return actionMembers[i];
        }
    }
    return std::nullopt;
}

std::int64_t notificationDataId(const NotificationData& data) {
    // Works because each kind has an id of the same type; std::visit needs one common return type.
    return std::visit([](const auto& kind) { return kind.id; }, data);
}

platform::Json notificationDataToJson(const NotificationData& data) {
    platform::Json json = std::visit([](const auto& kind) { return platform::toJson(kind); }, data);
    // Indexed by the variant's position, so these tags must stay in the order of the alternatives
    // in NotificationData.
    static constexpr std::string_view tags[] = {"unreadChatMessages", "incomingCall", "incomingAcd"};
    json["runtimeType"] = std::string(tags[data.index()]);
    return json;
}

NotificationData notificationDataFromJson(const platform::Json& json) {
    if (!json.is_object()) {
        throw platform::JsonDecodeError("NotificationData", "", "must be an object");
    }
    const auto tag = json.find("runtimeType");
    // A missing or null tag becomes the text "null" and a non-string its JSON form, so that the
    // error below can quote them: no tag gives: Invalid union type "null"!
    const std::string value = tag == json.end() || tag->is_null() ? std::string("null")
                              : tag->is_string()                  ? tag->get<std::string>()
                                                                  : tag->dump();
    if (value == "unreadChatMessages") {
        return readKind<UnreadChatMessagesNotification>(json);
    }
    if (value == "incomingCall") {
        return readKind<IncomingCallNotification>(json);
    }
    if (value == "incomingAcd") {
        return readKind<IncomingAcdNotification>(json);
    }
    throw platform::JsonDecodeError("NotificationData", "runtimeType",
                                    "Invalid union type \"" + value + "\"!");
}

} // namespace talvano
