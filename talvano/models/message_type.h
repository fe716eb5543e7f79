#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace talvano {

// Direction of a chat message: written by the signed-in user, or received.
enum class MessageType { local, remote };

std::string_view messageTypeName(MessageType type);
// "MessageType." followed by the name.
QString messageTypeText(MessageType type);
std::optional<MessageType> messageTypeFromName(std::string_view name);

} // namespace talvano
