/*
 * Turns a chat into a JSON object and back. Reading looks members up through one helper, checks
 * the type of each before taking it, and throws an error that names the record and the member.
 * Only the id has to be present; the other members keep their defaults when they are left out.
 */
#include "talvano/models/chat_state.h"

namespace talvano {

namespace {

constexpr const char* stateRecord = "ChatState";

// Treats an explicit null like a missing key, so the null that toJson writes for an unset
// lastReadMessage reads back as unset. The pointer refers into json and is valid only while that
// object lives unchanged.
const platform::Json* stateMember(const platform::Json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

platform::Json ChatState::toJson() const {
    platform::Json json = platform::Json::object();
    json["id"] = id;
    json["lastReadMessage"] = lastReadMessage ? platform::Json(*lastReadMessage) : platform::Json();
    json["unreadMessageCount"] = unreadMessageCount;
    platform::Json history = platform::Json::array();
    // Appending in deque order keeps the newest message first, and fromJson appends in the same
    // order.
    for (const auto& message : messageHistory) {
        history.push_back(chatMessageToJson(message));
    }
    json["messageHistory"] = std::move(history);
    return json;
}

ChatState ChatState::fromJson(const platform::Json& json) {
    if (!json.is_object()) {
        throw platform::JsonDecodeError(stateRecord, "", "must be an object");
    }
    ChatState state;
    const platform::Json* id = stateMember(json, "id");
    if (id == nullptr || !id->is_string()) {
        throw platform::JsonDecodeError(stateRecord, "id", "must be a string");
    }
    state.id = id->get<QString>();
    if (const platform::Json* lastRead = stateMember(json, "lastReadMessage")) {
        if (!lastRead->is_string()) {
            throw platform::JsonDecodeError(stateRecord, "lastReadMessage", "must be a string");
        }
        state.lastReadMessage = lastRead->get<QString>();
    }
    if (const platform::Json* count = stateMember(json, "unreadMessageCount")) {
        // A number with a fraction part, such as 3.0, is refused here rather than rounded.
        if (!count->is_number_integer()) {
            throw platform::JsonDecodeError(stateRecord, "unreadMessageCount", "must be an integer");
        }
        state.unreadMessageCount = count->get<std::int64_t>();
    }
    if (const platform::Json* history = stateMember(json, "messageHistory")) {
        if (!history->is_array()) {
            throw platform::JsonDecodeError(stateRecord, "messageHistory", "must be a list");
        }
        std::size_t index = 0;
        for (const auto& entry : *history) {
            // The error is caught by reference and extended from the inside out: a fault in the
            // third entry first gets index 2, then the field messageHistory, and the same object
            // is thrown on.
            try {
                state.messageHistory.push_back(chatMessageFromJson(entry));
            } catch (platform::JsonDecodeError& error) {
                error.enterIndex(index);
                error.enterField(stateRecord, "messageHistory");
                throw;
            }
            ++index;
        }
    }
    return state;
}

} // namespace talvano
