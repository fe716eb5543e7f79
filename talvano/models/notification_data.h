/*
 * Defines the notification kinds, joined in one variant, and the actions their buttons can
 * request. Each kind lists its JSON keys next to the members they fill, and the conversion
 * functions add or read the tag that tells the kinds apart. Equality within a kind looks at the id
 * alone, so it answers whether two values denote the same notification, not whether their contents
 * match.
 */
#pragma once

#include "platform/json/json.h"
#include "talvano/models/call_details.h"
#include "talvano/models/contact.h"
#include "talvano/models/contact_group.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace talvano {

// What a notification's button asks for. Only openChat is ever offered by this program.
enum class NotificationActionType { answerCall, terminateCall, openChat };

std::string_view notificationActionTypeName(NotificationActionType type);
std::optional<NotificationActionType> notificationActionTypeFromName(std::string_view name);

// The notification of a chat with unread messages, the only kind this program shows.
struct UnreadChatMessagesNotification {
    std::int64_t id = 0;
    std::int64_t unreadChatMessageCount = 0;
    QString chatId;
    Contact contact = Contact::unknown();

    // Two values with id 7 are equal even if one counts 2 unread messages and the other 5, so a
    // changed count has to be compared separately.
    bool operator==(const UnreadChatMessagesNotification& other) const { return id == other.id; }

    // Pairs each JSON key with its member. The keys are all required, so the defaults above do not
    // stand in for a key missing from the JSON.
    static auto jsonFields() {
        namespace f = platform::field;
        using R = UnreadChatMessagesNotification;
        return platform::record("UnreadChatMessagesNotification", f::required("id", &R::id),
                                f::required("unreadChatMessageCount", &R::unreadChatMessageCount),
                                f::requiredText("chatId", &R::chatId),
                                f::requiredRecord("contact", &R::contact));
    }
};

struct IncomingCallNotification {
    std::int64_t id = 0;
    QString callId;
    CallDetails callDetails;

    bool operator==(const IncomingCallNotification& other) const { return id == other.id; }

    static auto jsonFields() {
        namespace f = platform::field;
        using R = IncomingCallNotification;
        return platform::record("IncomingCallNotification", f::required("id", &R::id),
                                f::requiredText("callId", &R::callId),
                                f::requiredRecord("callDetails", &R::callDetails));
    }
};

// Carries a group in addition to the call fields. As a variant alternative it never equals an
// incoming call, even with the same id, because std::variant compares the active alternative
// first.
struct IncomingAcdNotification {
    std::int64_t id = 0;
    QString callId;
    CallDetails callDetails;
    ContactGroup group;

    bool operator==(const IncomingAcdNotification& other) const { return id == other.id; }

    static auto jsonFields() {
        namespace f = platform::field;
        using R = IncomingAcdNotification;
        return platform::record(
            "IncomingAcdNotification", f::required("id", &R::id), f::requiredText("callId", &R::callId),
            f::requiredRecord("callDetails", &R::callDetails), f::requiredRecord("group", &R::group));
    }
};

using NotificationData =
    std::variant<UnreadChatMessagesNotification, IncomingCallNotification, IncomingAcdNotification>;

// Gives the id whichever kind is held, so callers need not inspect the variant.
std::int64_t notificationDataId(const NotificationData& data);
// The kind's keys in order, then "runtimeType".
platform::Json notificationDataToJson(const NotificationData& data);
// Throws platform::JsonDecodeError for an unknown "runtimeType" or a missing key.
NotificationData notificationDataFromJson(const platform::Json& json);

} // namespace talvano
