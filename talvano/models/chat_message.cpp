/*
 * Converts both kinds of chat message to and from JSON and compares them by time or by identity.
 * The kinds share their fields, so one template reads either, and the "runtimeType" tag decides
 * which kind is made. Comparisons go through chatMessageFields and therefore work across kinds.
 * Errors from the nested kit message pass through here to gain the outer key.
 */
#include "talvano/models/chat_message.h"

#include "platform/json/date_time_json.h"

#include <string>

namespace talvano {

namespace {

constexpr const char* messageRecord = "ChatMessage";

const platform::Json* messageMember(const platform::Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

// Kind must derive from ChatMessageFields. missingSeq is the sequence number given to a message
// whose JSON has none, and it differs between the kinds.
template <class Kind> Kind readFields(const platform::Json& json, std::int64_t missingSeq) {
    Kind message;
    // Without this key the message keeps the default type, local; a value that is present but not
    // a known name throws.
    if (const platform::Json* type = messageMember(json, "messageType")) {
        const auto parsed =
            type->is_string() ? messageTypeFromName(type->get_ref<const std::string&>()) : std::nullopt;
        if (!parsed) {
            throw platform::JsonDecodeError(messageRecord, "messageType", "must be \"local\" or \"remote\"");
        }
        message.messageType = *parsed;
    }
    const platform::Json* created = messageMember(json, "created");
    if (created == nullptr || !created->is_string()) {
        throw platform::JsonDecodeError(messageRecord, "created", "must be a date-time text");
    }
    // A string alone is not enough: text that does not parse as a date-time fails with the same
    // reason as a wrong type.
    const auto time = platform::parseIsoDateTime(created->get_ref<const std::string&>());
    if (!time) {
        throw platform::JsonDecodeError(messageRecord, "created", "must be a date-time text");
    }
    message.created = *time;
    const platform::Json* shown = messageMember(json, "messageForUI");
    if (shown == nullptr) {
        throw platform::JsonDecodeError(messageRecord, "messageForUI", "is required");
    }
    try {
        message.messageForUI = ChatKitMessage::fromJson(*shown);
    } catch (platform::JsonDecodeError& error) {
        // Adds the enclosing record and key to the error. It is caught by reference and rethrown
        // with a bare throw, so the caller receives this same, extended error.
        error.enterField(messageRecord, "messageForUI");
        throw;
    }
    // Set first and overwritten only when the key holds a value, so null counts as missing too.
    message.messageSeq = missingSeq;
    if (const platform::Json* seq = messageMember(json, "messageSeq")) {
        if (!seq->is_number_integer()) {
            throw platform::JsonDecodeError(messageRecord, "messageSeq", "must be an integer");
        }
        message.messageSeq = seq->get<std::int64_t>();
    }
    return message;
}

} // namespace

ChatMessage copyWithMessageSeq(const ChatMessage& message, std::int64_t messageSeq) {
    ChatMessage copy = message;
    // Changes the number inside the copy, which keeps its kind; the given message stays as it was.
    std::visit([messageSeq](auto& kind) { kind.messageSeq = messageSeq; }, copy);
    return copy;
}

int compareChatMessages(const ChatMessage& a, const ChatMessage& b) {
    const std::int64_t left = chatMessageFields(a).time();
    const std::int64_t right = chatMessageFields(b).time();
    // Compares instead of subtracting, because a 64-bit difference may not fit an int. Times 1000
    // and 2000 give -1. A result of 0 means the same millisecond, not the same message.
    return left > right ? 1 : (left < right ? -1 : 0);
}

bool sameChatMessage(const ChatMessage& a, const ChatMessage& b) {
    // Looks only at the kit message id, so two messages with different text, time or kind but one
    // id count as the same.
    return chatMessageFields(a) == chatMessageFields(b);
}

platform::Json chatMessageToJson(const ChatMessage& message) {
    const ChatMessageFields& fields = chatMessageFields(message);
    platform::Json json = platform::Json::object();
    json["messageType"] = std::string(messageTypeName(fields.messageType));
    json["created"] = platform::isoDateTimeText(fields.created);
    json["messageForUI"] = fields.messageForUI.toJson();
    json["messageSeq"] = fields.messageSeq;
    // chatMessageFromJson selects the kind by exactly these two texts, so both places must change
    // together.
    json["runtimeType"] = isSipMessage(message) ? "sipMessage" : "matrixMessage";
    return json;
}

ChatMessage chatMessageFromJson(const platform::Json& json) {
    if (!json.is_object()) {
        throw platform::JsonDecodeError(messageRecord, "", "must be an object");
    }
    const platform::Json* tag = messageMember(json, "runtimeType");
    // Gives every tag a text for the error below: a missing or null tag becomes "null", and a tag
    // that is the number 5 becomes "5".
    const std::string value = tag == nullptr     ? std::string("null")
                              : tag->is_string() ? tag->get<std::string>()
                                                 : tag->dump();
    if (value == "sipMessage") {
        // A missing sequence number becomes 0 here, meaning not numbered, and -1 for the other
        // kind.
        return readFields<SipMessage>(json, 0);
    }
    if (value == "matrixMessage") {
        return readFields<MatrixMessage>(json, -1);
    }
    throw platform::JsonDecodeError(messageRecord, "runtimeType", "Invalid union type \"" + value + "\"!");
}

} // namespace talvano
