// The notification payloads and their JSON forms.
#include "platform/json/ordered_json.h"

#include "platform/json/json_decode_error.h"
#include "platform/json/json_text.h"
#include "talvano/models/notification_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using talvano::NotificationData;

namespace {

// The contact of the chat notifications below. Its id 42 is the number that they carry as text in
// chatId.
talvano::Contact colleague() {
    talvano::Contact contact;
    contact.id = 42;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = QStringLiteral("Ann");
    contact.domainName = QStringLiteral("demo.example");
    contact.name = QStringLiteral("201");
    return contact;
}

// Collects the keys in the order in which the object holds them, so that comparing the list also
// checks the order of writing.
std::vector<std::string> keysOf(const platform::Json& json) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
    }
    return keys;
}

TEST(NotificationData, EachKindWritesItsKeysInOrderAndReadsBack) {
    // Only the third kind carries a group.
    talvano::ContactGroup group;
    group.id = 7;
    group.displayName = QStringLiteral("Sales");
    group.domainName = QStringLiteral("demo.example");
    struct Case {
        NotificationData data;
        std::vector<std::string> keys;
        const char* tag;
    };
    // One row for each kind, with different ids so that they cannot be mistaken for one another.
    // The tag is the last key, after the fields of the kind.
    const Case cases[] = {
        {talvano::UnreadChatMessagesNotification{3, 5, QStringLiteral("42"), colleague()},
         {"id", "unreadChatMessageCount", "chatId", "contact", "runtimeType"},
         "unreadChatMessages"},
        {talvano::IncomingCallNotification{4, QStringLiteral("c1"),
                                           talvano::CallDetails::unknown(QStringLiteral("101"))},
         {"id", "callId", "callDetails", "runtimeType"},
         "incomingCall"},
        {talvano::IncomingAcdNotification{5, QStringLiteral("c2"),
                                          talvano::CallDetails::unknown(QStringLiteral("102")), group},
         {"id", "callId", "callDetails", "group", "runtimeType"},
         "incomingAcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const platform::Json json = talvano::notificationDataToJson(c.data);
        EXPECT_EQ(keysOf(json), c.keys);
        EXPECT_EQ(json.at("runtimeType"), c.tag);
        const NotificationData back =
            talvano::notificationDataFromJson(platform::parseJson(platform::dumpJsonText(json)));
        // Comparing the notifications with == would prove little, because it looks at the id
        // alone. The kind, the id and the JSON written again are compared instead.
        EXPECT_EQ(back.index(), c.data.index());
        EXPECT_EQ(talvano::notificationDataId(back), talvano::notificationDataId(c.data));
        EXPECT_EQ(talvano::notificationDataToJson(back), json);
    }
    // Writing and reading could agree with each other and both be wrong, so some fields are
    // checked against the original values. The id 3 and the count 5 differ, which would expose a
    // swap. A wrong kind makes std::get throw.
    const auto chat = std::get<talvano::UnreadChatMessagesNotification>(
        talvano::notificationDataFromJson(talvano::notificationDataToJson(cases[0].data)));
    EXPECT_EQ(chat.unreadChatMessageCount, 5);
    EXPECT_EQ(chat.chatId, QStringLiteral("42"));
    EXPECT_EQ(chat.contact.displayName, QStringLiteral("Ann"));
}

TEST(NotificationData, ReadingRefusesUnknownKindsAndMissingKeys) {
    const platform::Json good = talvano::notificationDataToJson(
        talvano::UnreadChatMessagesNotification{1, 2, QStringLiteral("42"), colleague()});
    struct Case {
        const char* why;
        platform::Json json;
        std::string reason; // empty: any decoding error
    };
    std::vector<Case> cases;
    // The damaged records are copies, so each has a single fault and the good one stays whole for
    // the next.
    auto other = good;
    other["runtimeType"] = "somethingElse";
    cases.push_back({"unknown kind", other, "Invalid union type \"somethingElse\"!"});
    auto untagged = good;
    // Without the tag the kind is reported as the text "null", through the same message as an
    // unknown kind.
    untagged.erase("runtimeType");
    cases.push_back({"no kind", untagged, "Invalid union type \"null\"!"});
    // Each required key is taken out in turn, and its name also serves as the label of the case.
    for (const char* key : {"id", "unreadChatMessageCount", "chatId", "contact"}) {
        auto missing = good;
        missing.erase(key);
        cases.push_back({key, missing, ""});
    }
    cases.push_back({"not an object", platform::Json::array(), ""});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            (void)talvano::notificationDataFromJson(c.json);
            // Reached only when reading succeeds, which is a failure in each of these cases. An
            // exception of another type is not caught and fails the test too.
            ADD_FAILURE() << "read";
        } catch (const platform::JsonDecodeError& error) {
            // The exact wording is fixed only for a bad kind. For the remaining cases the type of
            // the exception is enough.
            if (!c.reason.empty()) {
                EXPECT_EQ(error.reason(), c.reason);
                EXPECT_EQ(error.key(), "runtimeType");
            }
        }
    }
}

TEST(NotificationData, ActionNamesAndEquality) {
    using talvano::NotificationActionType;
    // Each name is checked in both directions, so a name changed on one side only is noticed.
    for (const auto& [type, name] : {std::pair{NotificationActionType::answerCall, "answerCall"},
                                     std::pair{NotificationActionType::terminateCall, "terminateCall"},
                                     std::pair{NotificationActionType::openChat, "openChat"}}) {
        EXPECT_EQ(talvano::notificationActionTypeName(type), name);
        EXPECT_EQ(talvano::notificationActionTypeFromName(name), type);
    }
    // The action that a click on the notification's body sends has no type of its own, so the
    // lookup gives an empty result for it.
    EXPECT_FALSE(talvano::notificationActionTypeFromName("default"));
    // Two notifications are the same one when their ids are.
    EXPECT_EQ(
        (talvano::UnreadChatMessagesNotification{1, 2, QStringLiteral("42"), colleague()}),
        (talvano::UnreadChatMessagesNotification{1, 9, QStringLiteral("43"), talvano::Contact::unknown()}));
    // The counterpart to the check above: here all fields agree except the id, 1 against 2, and
    // that makes them different.
    EXPECT_NE((talvano::UnreadChatMessagesNotification{1, 2, QStringLiteral("42"), colleague()}),
              (talvano::UnreadChatMessagesNotification{2, 2, QStringLiteral("42"), colleague()}));
}

} // namespace
