/*
 * Checks shape and type before converting, so that a bad page message surfaces as a
 * WebviewMessageTypeError naming the key or record at fault.
 */
#pragma once

// Typed reads of a page message's keys; the record readers share them.

#include "platform/json/json_instances.h"
#include "talvano/models/webview/webview_message_errors.h"

#include <QString>

#include <cstdint>
#include <string>

namespace talvano::detail {

// Returns the argument itself, so the result lives only as long as the caller's JSON.
inline const nlohmann::ordered_json& messageObject(const nlohmann::ordered_json& json, const char* record) {
    if (!json.is_object()) {
        throw WebviewMessageTypeError(std::string("the ") + record + " message is not a map");
    }
    return json;
}

// Missing, null and text values fail, and so does 5.0, which JSON holds as a float.
inline std::int64_t integerKey(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) {
        throw WebviewMessageTypeError(std::string("\"") + key + "\" is not an integer");
    }
    return it->get<std::int64_t>();
}

// An empty text passes.
inline QString textKey(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
        throw WebviewMessageTypeError(std::string("\"") + key + "\" is not a text");
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace talvano::detail
