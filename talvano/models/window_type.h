#pragma once

#include "platform/json/json_instances.h"

#include <QString>

#include <optional>
#include <string_view>

namespace talvano {

// The kinds of window; each runs its own application instance.
enum class WindowType { main, chat, fileTransfer };

// The JSON text of a window type: "main", "chat" or "fileTransfer".
std::string_view windowTypeName(WindowType type);
QString windowTypeText(WindowType type);

// Nothing for a text that names no window type.
std::optional<WindowType> windowTypeFromName(std::string_view name);

// JSON by name; reading anything but one of the three texts throws
// std::invalid_argument.
void to_json(nlohmann::ordered_json& json, WindowType type);
void from_json(const nlohmann::ordered_json& json, WindowType& type);

} // namespace talvano
