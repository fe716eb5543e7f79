// Chat records: their JSON forms (as windows hand them over) and their stored forms as byte
// tables, with truncated and hostile input.
#include "platform/json/ordered_json.h"

#include "platform/json/json_text.h"
#include "platform/store/adapter_registry.h"
#include "platform/store/binary_reader.h"
#include "platform/store/binary_writer.h"
#include "platform/store/store_error.h"
#include "talvano/models/chat_record_adapters.h"
#include "talvano/models/chat_storage_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace talvano;
using Json = platform::Json;

namespace {

// A stored record can hold another one: a SipMessage carries its MessageType as a record of its
// own, so encoding one needs both adapters. Add the adapter here when a test starts storing a new
// record type.
platform::AdapterRegistry registry() {
    platform::AdapterRegistry adapters;
    adapters.registerAdapter(std::make_unique<ChatStateAdapter>());
    adapters.registerAdapter(std::make_unique<SipMessageAdapter>());
    adapters.registerAdapter(std::make_unique<MessageTypeAdapter>());
    adapters.registerAdapter(std::make_unique<UnreadChatAdapter>());
    return adapters;
}

// The registry is a named local declared before the writer, so it is destroyed after it and
// outlives every write.
QByteArray encode(const platform::StoreValue& value) {
    const auto adapters = registry();
    platform::BinaryWriter writer(adapters);
    writer.writeValue(value);
    return writer.takeBytes();
}

platform::StoreValue decode(const QByteArray& bytes) {
    const auto adapters = registry();
    platform::BinaryReader reader(adapters, bytes);
    platform::StoreValue value = reader.readValue();
    // readValue stops after one value, so surplus bytes would go unnoticed without this check. It
    // throws the same StoreError as a failed read, which lets the refusal tests expect one
    // exception type.
    if (!reader.atEnd()) {
        throw platform::StoreError(QStringLiteral("left over"));
    }
    return value;
}

QByteArray hex(const char* text) {
    // The spaces in the tables only group bytes for the reader and are dropped before conversion.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

ChatKitMessage kitMessage(const char* id, const char* text, std::int64_t createdAt) {
    ChatKitMessage m;
    m.authorId = QStringLiteral("42");
    m.authorFirstName = QStringLiteral("Ann");
    m.createdAt = createdAt;
    m.id = QString::fromUtf8(id);
    m.text = QString::fromUtf8(text);
    return m;
}

// The record's own time and the view message's createdAt get the same moment. It ends in 123 ms,
// so a form that kept whole seconds only would show up in the time checks.
SipMessage sipMessage(const char* id, std::int64_t seq, MessageType type = MessageType::remote) {
    SipMessage m = SipMessage::make(QDateTime::fromMSecsSinceEpoch(1700000000123),
                                    kitMessage(id, "hi", 1700000000123), type);
    m.messageSeq = seq;
    return m;
}

} // namespace

TEST(ChatRecordsStored, ByteTablesOfEveryRecord) {
    // The view message's JSON is generated rather than spelled out, so this case pins how the text
    // is framed inside the record. The JSON wording itself is pinned in
    // ChatMessageKindsAndDefaults.
    const QByteArray shown = platform::dumpJsonBytes(kitMessage("m1", "hi", 1700000000123).toJson());
    QByteArray sip = hex("25 04  00 26 02  01 12 00b08756febc7842 00  02 04");
    const auto size = static_cast<quint32>(shown.size());
    // Appends the text's length as four bytes, lowest first: a length of 300 would give 2c 01 00
    // 00. It counts UTF-8 bytes, not characters, because shown is already a byte array.
    for (int i = 0; i < 4; ++i)
        sip.append(static_cast<char>((size >> (8 * i)) & 0xFF));
    sip.append(shown);
    sip.append(hex("03 01 0000000000000840"));

    ChatState chat;
    chat.id = QStringLiteral("5");
    chat.persistentMessageHistory = platform::StoreLinkList{QStringLiteral("chat-messages"), {1, 2}};
    // Copied after the links are set, so the two ChatState cases differ only in the last read
    // message and the unread count.
    ChatState read = chat;
    read.lastReadMessage = QStringLiteral("m1");
    read.unreadMessageCount = 2;

    struct Case {
        const char* name;
        platform::StoreValue value;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"MessageType local", platform::StoreValue::record(MessageType::local), hex("26 01")},
        {"MessageType remote", platform::StoreValue::record(MessageType::remote), hex("26 02")},
        {"UnreadChat", platform::StoreValue::record(UnreadChat{QStringLiteral("7"), 3}),
         hex("27 02  00 04 01000000 37  01 01 0000000000000840")},
        {"ChatState with links", platform::StoreValue::record(chat),
         hex("24 04  00 04 01000000 35  01 00  02 01 0000000000000000"
             "  03 0c 02000000 0d 636861742d6d65737361676573 00 01000000 00 02000000")},
        {"ChatState read and counted", platform::StoreValue::record(read),
         hex("24 04  00 04 01000000 35  01 04 02000000 6d31  02 01 0000000000000040"
             "  03 0c 02000000 0d 636861742d6d65737361676573 00 01000000 00 02000000")},
        {"SipMessage", platform::StoreValue::record(sipMessage("m1", 3)), sip},
        {"unread list",
         platform::StoreValue(
             platform::StoreValue::List{platform::StoreValue::record(UnreadChat{QStringLiteral("7"), 1})}),
         hex("0a 01000000  27 02  00 04 01000000 37  01 01 000000000000f03f")},
    };
    // The second check goes from bytes to a value and back to bytes. Comparing bytes instead of
    // records matters, because ChatState equality skips some fields and could hide a loss. The hex
    // form makes a mismatch readable.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.value).toHex(' '), c.bytes.toHex(' '));
        EXPECT_EQ(encode(decode(c.bytes)).toHex(' '), c.bytes.toHex(' '));
    }
}

TEST(ChatRecordsStored, ReadBackKeepsEveryField) {
    SipMessage local = sipMessage("m9", 12, MessageType::local);
    // kitMessage leaves showStatus and status unset, so they are filled here; otherwise the
    // comparison of view messages below would not prove that they survive. The text mixes
    // Cyrillic, quotes and markup, which must pass through the JSON escaping unchanged.
    local.messageForUI.showStatus = true;
    local.messageForUI.status = QStringLiteral("delivered");
    local.messageForUI.text = QStringLiteral("Привет, \"мир\" <b>x</b>");
    const auto back = decode(encode(platform::StoreValue::record(local))).toRecord<SipMessage>();
    EXPECT_EQ(back.messageType, MessageType::local);
    EXPECT_EQ(back.created.toMSecsSinceEpoch(), 1700000000123);
    // The moment alone is not enough: two QDateTime values can share the same milliseconds and
    // still differ in time spec, so local time is checked separately.
    EXPECT_EQ(back.created.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(back.messageForUI, local.messageForUI); // author, time, id, text, status
    EXPECT_EQ(back.messageSeq, 12);
}

TEST(ChatRecordsStored, LenientReadsOfTheLayouts) {
    // MessageType bytes other than 2 read as local; ChatState without field 2 counts 0; an unknown
    // field number is ignored; a null link list reads as none.
    EXPECT_EQ(decode(hex("26 00")).toRecord<MessageType>(), MessageType::local);
    EXPECT_EQ(decode(hex("26 03")).toRecord<MessageType>(), MessageType::local);
    EXPECT_EQ(decode(hex("26 02")).toRecord<MessageType>(), MessageType::remote);
    // The unknown field stands before the link field, so the reader must consume its whole value
    // even while ignoring it. Stopping short would make the following bytes read as the wrong
    // field.
    const auto chat = decode(hex("24 03  00 04 01000000 35  09 04 01000000 78  03 00")).toRecord<ChatState>();
    EXPECT_EQ(chat.id, QStringLiteral("5"));
    EXPECT_EQ(chat.unreadMessageCount, 0);
    EXPECT_FALSE(chat.lastReadMessage);
    EXPECT_FALSE(chat.persistentMessageHistory);
    EXPECT_TRUE(chat.messageHistory.empty());
    EXPECT_FALSE(chat.windowController);
}

TEST(ChatRecordsStored, TruncatedInputFailsAtEveryLength) {
    const QByteArray full = encode(platform::StoreValue::record(sipMessage("m1", 1)));
    // Starts at 0, so empty input counts as truncated too, and ends one byte short of the full
    // record, which is the only length that must decode.
    for (qsizetype n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(decode(full.left(n)), platform::StoreError);
    }
    // The loop accepts any StoreError, including the one decode throws for left-over bytes.
    // Checking the message here proves that the last missing byte is reported as a lack of input.
    try {
        decode(full.left(full.size() - 1));
        FAIL() << "no error";
    } catch (const platform::StoreError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Not enough bytes available."));
    }
}

TEST(ChatRecordsStored, HostileInputIsRefused) {
    struct Case {
        const char* name;
        const char* bytes;
    };
    // Each entry has to end in a StoreError and nothing else. A huge count may therefore not
    // surface as a failed allocation, and bad JSON inside a SipMessage has to arrive as a store
    // error too.
    const std::vector<Case> cases = {
        {"text length past the end", "24 01  00 04 ffffffff 35"},
        {"list count past the end", "0a ffffffff 00"},
        {"link count past the end",
         "24 02  00 04 01000000 35  03 0c ffffff7f 0d 636861742d6d65737361676573 00"},
        {"box name length past the end", "24 02  00 04 01000000 35  03 0c 00000000 ff 63"},
        {"text key length past the end", "24 02  00 04 01000000 35  03 0c 01000000 01 61 01 ff 61"},
        {"unknown link key kind", "24 02  00 04 01000000 35  03 0c 01000000 01 61 07 00000000"},
        {"unknown value tag", "24 01  00 05"},
        {"record of a type without adapter", "24 01  00 ff"},
        {"ChatState without its id", "24 01  02 01 0000000000000000"},
        {"ChatState id not a text", "24 01  00 01 0000000000000000"},
        {"count not a whole number", "27 02  00 04 01000000 37  01 01 000000000000e03f"},
        {"UnreadChat without count", "27 01  00 04 01000000 37"},
        {"SipMessage direction not a record",
         "25 04  00 04 01000000 31  01 12 0000000000000000 00  02 04 02000000 7b7d  03 01 0000000000000000"},
        {"SipMessage view message not JSON",
         "25 04  00 26 01  01 12 0000000000000000 00  02 04 01000000 7b  03 01 0000000000000000"},
        {"SipMessage view message without id",
         "25 04  00 26 01  01 12 0000000000000000 00  02 04 02000000 7b7d  03 01 0000000000000000"},
        {"SipMessage without seq", "25 03  00 26 01  01 12 0000000000000000 00  02 04 02000000 7b7d"},
        {"field count past the end", "25 ff  00 26 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decode(hex(c.bytes)), platform::StoreError);
    }
}

TEST(ChatRecordsJson, ChatStateRoundTripAndDefaults) {
    ChatState chat;
    chat.id = QStringLiteral("42");
    chat.lastReadMessage = QStringLiteral("m1");
    chat.unreadMessageCount = 3;
    chat.messageHistory = {sipMessage("m2", 2), sipMessage("m1", 1, MessageType::local)};
    // The link list and the window controller are set only to show that toJson leaves them out:
    // the key list below lacks both, and both are empty after reading back.
    chat.persistentMessageHistory = platform::StoreLinkList{QStringLiteral("chat-messages"), {1}};
    chat.windowController = 3;
    const Json json = chat.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    // Vectors compare element by element, so this pins the order of the keys as well as their
    // names.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "lastReadMessage", "unreadMessageCount", "messageHistory"}));
    // Going through dump and parse tests the actual text, not just the Json object in memory.
    const ChatState back = ChatState::fromJson(Json::parse(json.dump()));
    EXPECT_EQ(back.id, chat.id);
    EXPECT_EQ(back.lastReadMessage, chat.lastReadMessage);
    EXPECT_EQ(back.unreadMessageCount, 3);
    ASSERT_EQ(back.messageHistory.size(), 2U);
    EXPECT_EQ(chatMessageFields(back.messageHistory[0]).messageForUI,
              chatMessageFields(chat.messageHistory[0]).messageForUI);
    EXPECT_EQ(chatMessageFields(back.messageHistory[1]).messageType, MessageType::local);
    EXPECT_EQ(chatMessageFields(back.messageHistory[1]).messageSeq, 1);
    EXPECT_FALSE(back.persistentMessageHistory);
    EXPECT_FALSE(back.windowController);

    // A null lastReadMessage is accepted, and a missing count or history falls back to 0 and an
    // empty list. Only the missing id in the last line is an error.
    const ChatState bare = ChatState::fromJson(Json::parse(R"({"id":"7","lastReadMessage":null})"));
    EXPECT_EQ(bare.unreadMessageCount, 0);
    EXPECT_TRUE(bare.messageHistory.empty());
    EXPECT_THROW(ChatState::fromJson(Json::parse(R"({"lastReadMessage":null})")), platform::JsonDecodeError);
}

TEST(ChatRecordsJson, ChatMessageKindsAndDefaults) {
    const Json shown = kitMessage("m1", "hi", 5).toJson();
    // Unset fields such as status are left out rather than written as null, while "type":"text"
    // appears although kitMessage never sets it.
    EXPECT_EQ(
        shown.dump(),
        R"({"author":{"firstName":"Ann","id":"42"},"createdAt":5,"id":"m1","type":"text","text":"hi"})");
    // Builds a message of the given kind. The two flags drop messageSeq or messageType, so the
    // calls below can tell a default from a value that was read.
    const auto with = [&](const char* runtimeType, bool seq, bool type) {
        Json j = Json::object();
        if (type)
            j["messageType"] = "remote";
        j["created"] = "2026-12-16T02:45:31.123";
        j["messageForUI"] = shown;
        if (seq)
            j["messageSeq"] = 4;
        j["runtimeType"] = runtimeType;
        return j;
    };
    const ChatMessage sip = chatMessageFromJson(with("sipMessage", false, false));
    EXPECT_TRUE(isSipMessage(sip));
    EXPECT_EQ(chatMessageFields(sip).messageSeq, 0);
    EXPECT_EQ(chatMessageFields(sip).messageType, MessageType::local);
    // The default sequence depends on the kind: without messageSeq a sipMessage reads as 0 and a
    // matrixMessage as -1. The direction is given here and so reads as remote.
    const ChatMessage matrix = chatMessageFromJson(with("matrixMessage", false, true));
    EXPECT_FALSE(isSipMessage(matrix));
    EXPECT_EQ(chatMessageFields(matrix).messageSeq, -1);
    EXPECT_EQ(chatMessageFields(matrix).messageType, MessageType::remote);
    EXPECT_EQ(chatMessageFields(chatMessageFromJson(with("sipMessage", true, true))).messageSeq, 4);
    // Written as try and catch because EXPECT_THROW checks only the type, while the reason, key
    // and record name matter here as well.
    try {
        chatMessageFromJson(with("textMessage", true, true));
        FAIL() << "no error";
    } catch (const platform::JsonDecodeError& error) {
        EXPECT_EQ(error.reason(), "Invalid union type \"textMessage\"!");
        EXPECT_EQ(error.key(), "runtimeType");
        EXPECT_EQ(error.record(), "ChatMessage");
    }
    // A missing messageType reads as local, as shown above, but a present one that is unknown is
    // refused. The default covers absence only.
    Json badType = with("sipMessage", true, true);
    badType["messageType"] = "sideways";
    EXPECT_THROW(chatMessageFromJson(badType), platform::JsonDecodeError);
    Json noCreated = with("sipMessage", true, true);
    noCreated.erase("created");
    EXPECT_THROW(chatMessageFromJson(noCreated), platform::JsonDecodeError);

    // Written and read back: the same direction, time to the millisecond and sequence.
    const ChatMessage original = sipMessage("m3", 9, MessageType::local);
    const ChatMessage back = chatMessageFromJson(Json::parse(chatMessageToJson(original).dump()));
    EXPECT_EQ(chatMessageFields(back).created.toMSecsSinceEpoch(), 1700000000123);
    EXPECT_EQ(chatMessageFields(back).messageSeq, 9);
}

TEST(ChatRecords, EqualityOrderAndCounts) {
    ChatState a;
    a.id = QStringLiteral("1");
    ChatState b = a;
    // Only b has a message, yet the two states must still compare equal, so code that looks for
    // changes with == will not notice new messages.
    b.messageHistory.push_back(sipMessage("x", 1));
    EXPECT_EQ(a, b);
    EXPECT_NE((UnreadChat{QStringLiteral("1"), 1}), (UnreadChat{QStringLiteral("1"), 2}));
    // The sequence numbers 1 and 5 differ, so they play no part in deciding whether two messages
    // are the same.
    EXPECT_TRUE(sameChatMessage(sipMessage("x", 1), sipMessage("x", 5)));

    SipMessage early = sipMessage("e", 1);
    early.messageForUI.createdAt = 100;
    SipMessage late = sipMessage("l", 2);
    // Without createdAt the comparison falls back to created. Here late counts as 200 and early as
    // 100, giving 1 for (late, early). The created time of early is 1700000000123, so comparing by
    // created first would turn the result round.
    late.messageForUI.createdAt.reset();
    late.created = QDateTime::fromMSecsSinceEpoch(200);
    EXPECT_EQ(compareChatMessages(late, early), 1);
    EXPECT_EQ(compareChatMessages(early, late), -1);
    EXPECT_EQ(compareChatMessages(early, early), 0);
    EXPECT_EQ(chatMessageFields(copyWithMessageSeq(early, 7)).messageSeq, 7);

    ChatStorageState state;
    EXPECT_EQ(state.unreadMessagesCount(), 0);
    // The total adds up the counts, 2 + 3 = 5, and is not the number of chats, which is 2.
    state.unreadChats = {{QStringLiteral("1"), 2}, {QStringLiteral("2"), 3}};
    EXPECT_EQ(state.unreadMessagesCount(), 5);
    EXPECT_EQ(messageTypeText(MessageType::remote), QStringLiteral("MessageType.remote"));
}
