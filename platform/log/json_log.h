#pragma once

#include "platform/json/json_instances.h"
#include "platform/log/logger.h"

namespace platform {

// Maps and lists are written as compact JSON on one line; anything else by its text.
inline QString jsonLogText(const nlohmann::ordered_json& message) {
    if (message.is_string()) {
        return QString::fromStdString(message.get<std::string>());
    }
    return QString::fromStdString(
        message.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// Kept apart from logger.h so that only the few callers logging JSON pay for its header.
inline void logJson(Logger& log, LogLevel level, const nlohmann::ordered_json& message) {
    log.log(level, jsonLogText(message));
}

} // namespace platform
