/*
 * Maps message directions to their names and back. Reading is case-sensitive and takes the bare
 * name, not the prefixed text from messageTypeText.
 */
#include "talvano/models/message_type.h"

namespace talvano {

std::string_view messageTypeName(MessageType type) {
    return type == MessageType::remote ? std::string_view("remote") : std::string_view("local");
}

QString messageTypeText(MessageType type) {
    const std::string_view name = messageTypeName(type);
    // The length is passed because a string_view need not end in a null character.
    return QStringLiteral("MessageType.") +
           QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<MessageType> messageTypeFromName(std::string_view name) {
    if (name == "local") {
        return MessageType::local;
    }
    if (name == "remote") {
        return MessageType::remote;
    }
    return std::nullopt;
}

} // namespace talvano
