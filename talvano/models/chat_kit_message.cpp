/*
 * Reads and writes the chat view's JSON form of a message by hand, key by key. Reading treats null
 * like a missing key and checks each JSON type before taking the value, so a misfit ends in a
 * JsonDecodeError that names the key. Writing leaves out optional fields without a value, and
 * reading gives them back as empty.
 */
#include "talvano/models/chat_kit_message.h"

namespace talvano {

namespace {

constexpr const char* kitRecord = "ChatKitMessage";

// The result points into the given JSON and is valid only while that JSON lives unchanged; nullptr
// stands for both a missing key and null.
const platform::Json* kitMember(const platform::Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

QString requiredText(const platform::Json& json, const char* key) {
    const platform::Json* value = kitMember(json, key);
    if (value == nullptr || !value->is_string()) {
        throw platform::JsonDecodeError(kitRecord, key, "must be a string");
    }
    return value->get<QString>();
}

// Only absence gives an empty result; a value of another type, such as 5, still throws.
std::optional<QString> optionalText(const platform::Json& json, const char* key) {
    const platform::Json* value = kitMember(json, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw platform::JsonDecodeError(kitRecord, key, "must be a string");
    }
    return value->get<QString>();
}

} // namespace

platform::Json ChatKitMessage::toJson() const {
    platform::Json author = platform::Json::object();
    // Only optional fields are tested; the ids, type and text are written even when they are empty
    // strings.
    if (authorFirstName) {
        author["firstName"] = *authorFirstName;
    }
    author["id"] = authorId;
    platform::Json json = platform::Json::object();
    json["author"] = std::move(author);
    if (createdAt) {
        json["createdAt"] = *createdAt;
    }
    json["id"] = id;
    if (showStatus) {
        json["showStatus"] = *showStatus;
    }
    if (status) {
        json["status"] = *status;
    }
    json["type"] = type;
    json["text"] = text;
    return json;
}

ChatKitMessage ChatKitMessage::fromJson(const platform::Json& json) {
    // Checked before any key lookup, so an array or a bare string is reported as a wrong record
    // and not as a missing author.
    if (!json.is_object()) {
        throw platform::JsonDecodeError(kitRecord, "", "must be an object");
    }
    ChatKitMessage message;
    const platform::Json* author = kitMember(json, "author");
    if (author == nullptr || !author->is_object()) {
        throw platform::JsonDecodeError(kitRecord, "author", "must be an object");
    }
    message.authorId = requiredText(*author, "id");
    message.authorFirstName = optionalText(*author, "firstName");
    if (const platform::Json* created = kitMember(json, "createdAt")) {
        // A number written with a fraction, such as 1700000000000.0, is a floating-point value in
        // JSON and is refused even though it is whole.
        if (!created->is_number_integer()) {
            throw platform::JsonDecodeError(kitRecord, "createdAt", "must be an integer");
        }
        message.createdAt = created->get<std::int64_t>();
    }
    message.id = requiredText(json, "id");
    if (const platform::Json* shown = kitMember(json, "showStatus")) {
        if (!shown->is_boolean()) {
            throw platform::JsonDecodeError(kitRecord, "showStatus", "must be a flag");
        }
        message.showStatus = shown->get<bool>();
    }
    message.status = optionalText(json, "status");
    message.type = requiredText(json, "type");
    // Other kinds of the chat view carry no text; this system only makes text messages.
    message.text = optionalText(json, "text").value_or(QString());
    return message;
}

} // namespace talvano
