/*
 * Declares the enums and records that the codec tests decode, write, compare and hash. Each record
 * lists its fields in a static jsonFields(), pairing a key with a member and a reading rule, and
 * each enum has a jsonEnumTable overload that maps its values to JSON. The codec works from these
 * tables, so the order of fields in one is the order of keys in the output. Records that hold a
 * raw JSON value, or a field outside equality, compare through platform::recordEquals; the others
 * use the defaulted operator==.
 */
#pragma once

// Records in the shapes the REST models and chat records use, declared as their authors will.

#include "platform/json/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace jsontest {

using platform::Json;

// The first enumerator stands for anything the table doesn't list. It has no entry of its own and
// is written as null.
enum class MediaType { swaggerGeneratedUnknown, uG, uV, iF, iP0 };
// The argument's value is not used; its type picks the overload. The last text of an entry is the
// one written: iF goes out as "i_f", and reading accepts "I_F" too.
constexpr auto jsonEnumTable(MediaType) {
    return platform::lenientEnum<MediaType>("MediaType",
                                            {{MediaType::uG, "uG", "u_g"},
                                             {MediaType::uV, "uV", "u_v"},
                                             {MediaType::iF, "$iF", "i_f"},
                                             {MediaType::iP0, "iP0", "i_p0"}},
                                            MediaType::swaggerGeneratedUnknown);
}

enum class UserState { swaggerGeneratedUnknown, online, opTalking, offline };
constexpr auto jsonEnumTable(UserState) {
    return platform::lenientEnum<UserState>("UserState",
                                            {{UserState::online, "online", "Online"},
                                             {UserState::opTalking, "opTalking", "op_talking"},
                                             {UserState::offline, "offline", "Offline"}},
                                            UserState::swaggerGeneratedUnknown);
}

enum class OwnerType { swaggerGeneratedUnknown, domaingroup, usergroup };
// The table's name differs from the C++ type's name, and entries with a single text use it for
// both purposes.
constexpr auto jsonEnumTable(OwnerType) {
    return platform::lenientEnum<OwnerType>(
        "AddressGroupOwnerType",
        {{OwnerType::domaingroup, "domaingroup"}, {OwnerType::usergroup, "usergroup"}},
        OwnerType::swaggerGeneratedUnknown);
}

enum class UserRecording { swaggerGeneratedUnknown, value_0, value_1, value_2 };
// The JSON number is given explicitly and is not the enumerator's own value: the unknown value
// comes first, so value_0 is 1 in C++ but 0 in JSON. A plain cast would be off by one.
constexpr auto jsonEnumTable(UserRecording) {
    return platform::integerEnum<UserRecording>("UserRecording",
                                                {{UserRecording::value_0, "value_0", 0},
                                                 {UserRecording::value_1, "value_1", 1},
                                                 {UserRecording::value_2, "value_2", 2}},
                                                UserRecording::swaggerGeneratedUnknown);
}

enum class MessageType { local, remote };
// A strict table names no fallback, and the enum has no unknown value to fall back to. That is why
// the message records give their fields an explicit default.
constexpr auto jsonEnumTable(MessageType) {
    return platform::strictEnum<MessageType>(
        "MessageType", {{MessageType::local, "local"}, {MessageType::remote, "remote"}});
}

struct MediaFile {
    // The same state that an absent key leads to, so decoding {} equals MediaFile{}.
    MediaType mediaType = MediaType::swaggerGeneratedUnknown;
    bool useCallToRecord = false;
    QString name;
    QString hash;

    bool operator==(const MediaFile&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("MediaFile", f::enumeration("mediaType", &MediaFile::mediaType),
                                f::flag("useCallToRecord", &MediaFile::useCallToRecord),
                                f::text("name", &MediaFile::name), f::text("hash", &MediaFile::hash));
    }
};

// One field of every kind.
struct Kinds {
    QString text;
    std::optional<QString> optionalText;
    std::int64_t integer = 0;
    bool flag = false;
    std::optional<double> optionalReal;
    double requiredReal = 0;
    // Starts out as JSON null, but null is refused on reading, so a default-made Kinds holds a
    // value that its own decoder would not accept.
    Json requiredValue;
    std::optional<MediaFile> optionalRecord;
    MediaFile requiredRecord;
    QList<MediaFile> recordList;
    QList<QString> textList;
    UserState state = UserState::swaggerGeneratedUnknown;
    // This default is given again in jsonFields(). The initializer serves a record made in code,
    // the table serves an absent key, and the two should be changed together.
    OwnerType ownerType = OwnerType::usergroup;
    // Passed over on reading whatever the input holds, even a value of the wrong type, yet still
    // written.
    bool notRead = false;

    // Its JSON value compares key by key.
    bool operator==(const Kinds& other) const { return platform::recordEquals(*this, other); }
    static auto jsonFields() {
        namespace f = platform::field;
        // The test of the written keys lists this order, so moving an entry here changes the
        // output and that expectation.
        return platform::record(
            "Kinds", f::text("text", &Kinds::text), f::optionalText("optionalText", &Kinds::optionalText),
            f::integer("integer", &Kinds::integer), f::flag("flag", &Kinds::flag),
            f::optionalReal("optionalReal", &Kinds::optionalReal),
            f::requiredReal("requiredReal", &Kinds::requiredReal),
            f::requiredValue("requiredValue", &Kinds::requiredValue),
            f::optionalRecord("optionalRecord", &Kinds::optionalRecord),
            f::requiredRecord("requiredRecord", &Kinds::requiredRecord),
            f::recordList("recordList", &Kinds::recordList), f::textList("textList", &Kinds::textList),
            f::enumeration("state", &Kinds::state),
            f::enumeration("ownerType", &Kinds::ownerType, OwnerType::usergroup),
            f::notRead("notRead", &Kinds::notRead));
    }
};

// A list element that carries no fields.
struct ExtLineItem {
    bool operator==(const ExtLineItem&) const = default;
    // The type is spelled out because there are no member pointers to deduce it from.
    static auto jsonFields() { return platform::record<ExtLineItem>("ExtLineItem"); }
};

// Keys read and written differently, fields read only, one read from a nested object, one outside
// equality, a date-time, a map and a list of lists.
struct Odd {
    QString accessToken;
    // Filled from input and compared, but never written.
    std::int64_t expiresIn = 0;
    QString zendraUrl;
    std::optional<QString> note;
    QDateTime created;
    // Keeps its keys sorted, so the output order does not depend on the order of insertion.
    QMap<QString, QString> media;
    QList<QList<ExtLineItem>> extLines;

    // zendraUrl is left out of equality and hash alike.
    bool operator==(const Odd& other) const { return platform::recordEquals(*this, other); }
    static auto jsonFields() {
        namespace f = platform::field;
        // The modifiers make reading and writing differ: accessToken is read from access_token but
        // written under its own name, and zendraUrl is looked up inside s112 and not written. The
        // output therefore can't be decoded back into an equal record once these fields are set.
        return platform::record("Odd", f::text("accessToken", &Odd::accessToken).readFrom("access_token"),
                                f::integer("expiresIn", &Odd::expiresIn).readOnly(),
                                f::text("zendraUrl", &Odd::zendraUrl).within("s112").notCompared(),
                                f::optionalText("note", &Odd::note).omitWhenNull(),
                                f::dateTime("created", &Odd::created), f::tolerant("media", &Odd::media),
                                f::notRead("extLines", &Odd::extLines));
    }
};

// The chat message union: two kinds with the same fields and their own defaults.
struct Author {
    QString firstName;
    std::optional<QString> id;
    bool operator==(const Author&) const = default;
    // Members in the style of the generated records; they only forward.
    static Author fromJson(const Json& json) { return platform::fromJson<Author>(json); }
    Json toJson() const { return platform::toJson(*this); }
    static auto jsonFields() {
        namespace f = platform::field;
        // An empty id leaves the key out, whereas a plain optional text such as the one in Kinds
        // is written as null.
        return platform::record("Author", f::text("firstName", &Author::firstName),
                                f::optionalText("id", &Author::id).omitWhenNull());
    }
};

// The tests build this by position, as in SipMessage{type, created, value, seq}, so the member
// order matters and adding a constructor would break them.
struct SipMessage {
    MessageType messageType = MessageType::local;
    QDateTime created;
    Json messageForUI;
    std::int64_t messageSeq = 0;
    // Its JSON value compares key by key.
    bool operator==(const SipMessage& other) const { return platform::recordEquals(*this, other); }
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("SipMessage",
                                f::enumeration("messageType", &SipMessage::messageType, MessageType::local),
                                f::dateTime("created", &SipMessage::created),
                                f::requiredValue("messageForUI", &SipMessage::messageForUI),
                                f::integer("messageSeq", &SipMessage::messageSeq));
    }
};

struct MatrixMessage {
    MessageType messageType = MessageType::local;
    QDateTime created;
    Json messageForUI;
    // The default that differs from SipMessage, where it is 0. It is repeated in the table below
    // so that an absent key gives -1 as well.
    std::int64_t messageSeq = -1;
    // Its JSON value compares key by key.
    bool operator==(const MatrixMessage& other) const { return platform::recordEquals(*this, other); }
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record(
            "MatrixMessage", f::enumeration("messageType", &MatrixMessage::messageType, MessageType::local),
            f::dateTime("created", &MatrixMessage::created),
            f::requiredValue("messageForUI", &MatrixMessage::messageForUI),
            f::integer("messageSeq", &MatrixMessage::messageSeq, -1));
    }
};

using ChatMessage = std::variant<SipMessage, MatrixMessage>;
// The tag carries the type alone, so the overload is chosen without building a message. The names
// stand in the order of the variant's alternatives, and the two lists have to be kept in step.
constexpr auto jsonUnionTable(std::type_identity<ChatMessage>) {
    return platform::unionTable<ChatMessage>("ChatMessage", {"sipMessage", "matrixMessage"});
}

struct ChatState {
    QString id;
    std::optional<QString> lastReadMessage;
    std::int64_t unreadMessageCount = 0;
    QList<ChatMessage> messageHistory;
    // The default suffices although messages hold raw JSON, because the comparison of the list
    // ends in each message's own operator==.
    bool operator==(const ChatState&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        // Only id is required, so {"id": "c"} is enough to decode a state with no messages and a
        // count of 0.
        return platform::record("ChatState", f::requiredText("id", &ChatState::id),
                                f::optionalText("lastReadMessage", &ChatState::lastReadMessage),
                                f::integer("unreadMessageCount", &ChatState::unreadMessageCount),
                                f::tolerant("messageHistory", &ChatState::messageHistory));
    }
};

} // namespace jsontest
