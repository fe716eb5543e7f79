#pragma once

#include "platform/json/ordered_json.h"
#include "talvano/models/chat_kit_message.h"
#include "talvano/models/message_type.h"

#include <QDateTime>

#include <cstdint>
#include <variant>

namespace talvano {

// What both kinds of chat message carry.
struct ChatMessageFields {
    MessageType messageType = MessageType::local;
    QDateTime created;
    ChatKitMessage messageForUI;
    std::int64_t messageSeq = 0; // from 1 in its chat; 0 while not numbered

    // The kit message's creation time when it has one, else `created` (ms since the epoch).
    std::int64_t time() const {
        return messageForUI.createdAt ? *messageForUI.createdAt : created.toMSecsSinceEpoch();
    }
    // Two messages are the same message when their kit messages have the same id.
    bool operator==(const ChatMessageFields& other) const { return messageForUI.id == other.messageForUI.id; }
};

// The kind the system creates, sends and stores (type id 5).
struct SipMessage : ChatMessageFields {
    static SipMessage make(QDateTime created, ChatKitMessage messageForUI, MessageType messageType) {
        SipMessage message;
        message.created = std::move(created);
        message.messageForUI = std::move(messageForUI);
        message.messageType = messageType;
        return message;
    }
};

// A second kind, made only when JSON carries its tag; never sent or stored.
struct MatrixMessage : ChatMessageFields {};

using ChatMessage = std::variant<SipMessage, MatrixMessage>;

inline const ChatMessageFields& chatMessageFields(const ChatMessage& message) {
    return std::visit([](const auto& kind) -> const ChatMessageFields& { return kind; }, message);
}
inline bool isSipMessage(const ChatMessage& message) {
    return std::holds_alternative<SipMessage>(message);
}
// The same message with another sequence number.
ChatMessage copyWithMessageSeq(const ChatMessage& message, std::int64_t messageSeq);
// 1 when a's time is after b's, -1 when before, else 0.
int compareChatMessages(const ChatMessage& a, const ChatMessage& b);
bool sameChatMessage(const ChatMessage& a, const ChatMessage& b);

// {"messageType", "created", "messageForUI", "messageSeq", "runtimeType"}.
platform::Json chatMessageToJson(const ChatMessage& message);
// Throws platform::JsonDecodeError; an unknown "runtimeType" gives the reason
// "Invalid union type \"<value>\"!".
ChatMessage chatMessageFromJson(const platform::Json& json);

} // namespace talvano
