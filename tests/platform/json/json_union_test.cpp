/*
 * Tests ChatMessage, a union of SipMessage and MatrixMessage whose JSON names its kind under
 * "runtimeType". Decoding reads that tag first and then hands the object to the chosen kind, which
 * applies its own defaults and checks. Errors therefore name the union while the tag is in doubt
 * and the kind afterwards. Inside a record such as ChatState, the path also tells which list
 * element failed.
 */
#include "test_records.h"

#include <gtest/gtest.h>

#include <string>

using namespace jsontest;
using platform::Json;

namespace {

Json parse(const char* text) {
    return platform::parseJson(std::string_view(text));
}

// Local time, because the wire form carries no zone; the 123 ms show that fractions of a second
// survive.
const QDateTime created(QDate(2026, 12, 16), QTime(2, 45, 31, 123), Qt::LocalTime);

TEST(JsonUnion, BothKindsRoundTripWithTheTagLast) {
    const Json kitMessage =
        parse(R"({"author": {"firstName": "Ann", "id": "7"}, "id": "m1", "type": "text"})");
    // The order matches the variant's alternatives, since the loop derives the expected tag from
    // index().
    const ChatMessage messages[] = {
        SipMessage{MessageType::remote, created, kitMessage, 4},
        MatrixMessage{MessageType::local, created, kitMessage, 9},
    };
    for (const auto& message : messages) {
        const Json json = platform::toJson(message);
        SCOPED_TRACE(json.dump());
        // The JSON keeps insertion order, so back() is the value written last, which must be the
        // tag.
        EXPECT_EQ(json.back(), Json(message.index() == 0 ? "sipMessage" : "matrixMessage"));
        EXPECT_EQ(json.begin().key(), "messageType");
        EXPECT_EQ(json["created"], Json("2026-12-16T02:45:31.123"));
        const auto read = platform::fromJson<ChatMessage>(json);
        EXPECT_EQ(read, message);
        // Equal messages must have equal hashes, also after a round trip.
        EXPECT_EQ(platform::jsonHash(read), platform::jsonHash(message));
    }
    // Same field values as the first message but the other kind, so the kind itself must enter the
    // hash.
    EXPECT_NE(platform::jsonHash(messages[0]),
              platform::jsonHash(ChatMessage(MatrixMessage{MessageType::remote, created, kitMessage, 4})));
}

TEST(JsonUnion, DefaultsDependOnTheKind) {
    const auto sip = platform::fromJson<ChatMessage>(
        parse(R"({"created": "2026-12-16T02:45:31.123", "messageForUI": {}, "runtimeType": "sipMessage"})"));
    // Stops the test before std::get, which would throw on the wrong kind.
    ASSERT_TRUE(std::holds_alternative<SipMessage>(sip));
    EXPECT_EQ(std::get<SipMessage>(sip).messageSeq, 0);
    EXPECT_EQ(std::get<SipMessage>(sip).messageType, MessageType::local);

    // Null counts as absent: both fields get their defaults, as the omitted ones do above. The
    // default messageSeq is 0 for a SipMessage but -1 for a MatrixMessage.
    const auto matrix = platform::fromJson<ChatMessage>(parse(
        R"({"messageType": null, "created": "2026-12-16T02:45:31.123", "messageForUI": {}, "messageSeq": null,
            "runtimeType": "matrixMessage"})"));
    ASSERT_TRUE(std::holds_alternative<MatrixMessage>(matrix));
    EXPECT_EQ(std::get<MatrixMessage>(matrix).messageSeq, -1);
    EXPECT_EQ(std::get<MatrixMessage>(matrix).messageType, MessageType::local);
}

TEST(JsonUnion, UnknownTagFailsWithTheUnionMessage) {
    // Tags are compared exactly, including case. A missing tag and a null one read the same in the
    // message. A number is shown as it stands, but an object only as "<object>", which keeps its
    // contents out of the message.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"runtimeType": "textMessage"})", "Invalid union type \"textMessage\"!"},
        {R"({"runtimeType": "SipMessage"})", "Invalid union type \"SipMessage\"!"},
        {R"({})", "Invalid union type \"null\"!"},
        {R"({"runtimeType": null})", "Invalid union type \"null\"!"},
        {R"({"runtimeType": 3})", "Invalid union type \"3\"!"},
        {R"({"runtimeType": {"s3cr3t": 1}})", "Invalid union type \"<object>\"!"},
    };
    for (const auto& [json, message] : cases) {
        SCOPED_TRACE(json);
        try {
            platform::fromJson<ChatMessage>(parse(json));
            ADD_FAILURE() << "decoded";
        } catch (const platform::JsonDecodeError& error) {
            EXPECT_EQ(error.reason(), message);
            // No kind has been chosen yet, so the error names the union.
            EXPECT_EQ(error.record(), "ChatMessage");
            EXPECT_EQ(error.key(), "runtimeType");
        }
    }
    // An array has no keys to look for a tag in, and must be refused with the same type of error.
    EXPECT_THROW(platform::fromJson<ChatMessage>(parse("[]")), platform::JsonDecodeError);
}

TEST(JsonUnion, FaultsInsideAKindNameTheKind) {
    // The first two rows each lack a required key. "Local" fails because MessageType matches case
    // exactly, and 1.0 fails because it is a real where an integer is needed.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"messageForUI": {}, "runtimeType": "sipMessage"})", "created"},
        {R"({"created": "2026-12-16T02:45:31", "runtimeType": "sipMessage"})", "messageForUI"},
        {R"({"created": "2026-12-16T02:45:31", "messageForUI": {}, "messageType": "Local",
             "runtimeType": "sipMessage"})",
         "messageType"},
        {R"({"created": "2026-12-16T02:45:31", "messageForUI": {}, "messageSeq": 1.0, "runtimeType": "sipMessage"})",
         "messageSeq"},
    };
    for (const auto& [json, key] : cases) {
        SCOPED_TRACE(json);
        try {
            platform::fromJson<ChatMessage>(parse(json));
            ADD_FAILURE() << "decoded";
        } catch (const platform::JsonDecodeError& error) {
            // The tag was valid, so the fault belongs to the kind and not to the union.
            EXPECT_EQ(error.record(), "SipMessage");
            EXPECT_EQ(error.key(), key);
        }
    }
}

TEST(JsonUnion, ListOfUnionsInARecord) {
    const ChatState state{QStringLiteral("42"),
                          QStringLiteral("m2"),
                          3,
                          {SipMessage{MessageType::local, created, Json::object(), 2},
                           MatrixMessage{MessageType::remote, created, Json::object(), -1}}};
    const Json json = platform::toJson(state);
    EXPECT_EQ(platform::fromJson<ChatState>(json), state);

    // Only the id is required; the other fields fall back to zero, an empty list and no value. A
    // null id is refused.
    const auto bare = platform::fromJsonText<ChatState>(std::string_view(R"({"id": "42"})"));
    EXPECT_EQ(bare.unreadMessageCount, 0);
    EXPECT_TRUE(bare.messageHistory.isEmpty());
    EXPECT_FALSE(bare.lastReadMessage);
    EXPECT_THROW(platform::fromJsonText<ChatState>(std::string_view(R"({"id": null})")),
                 platform::JsonDecodeError);

    Json broken = json;
    // Spoils the tag of the second element only, so the error path must carry index 1 together
    // with the outer record and key.
    broken["messageHistory"][1]["runtimeType"] = "textMessage";
    try {
        platform::fromJson<ChatState>(broken);
        ADD_FAILURE() << "decoded";
    } catch (const platform::JsonDecodeError& error) {
        EXPECT_EQ(error.path(), "ChatState.messageHistory[1].runtimeType");
        EXPECT_EQ(error.reason(), "Invalid union type \"textMessage\"!");
    }
}

TEST(JsonUnion, KitMessageLeavesOutKeysWithoutValue) {
    // An author without an id is written without the key, not with a null.
    EXPECT_EQ(platform::dumpJson(Author{QStringLiteral("Ann"), std::nullopt}.toJson()),
              R"({"firstName":"Ann"})");
    const Author author{QStringLiteral("Ann"), QStringLiteral("7")};
    EXPECT_EQ(platform::dumpJson(author.toJson()), R"({"firstName":"Ann","id":"7"})");
    EXPECT_EQ(Author::fromJson(author.toJson()), author);
}

} // namespace
