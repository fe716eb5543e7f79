#pragma once

#include "platform/store/record_adapter.h"
#include "talvano/models/chat_message.h"
#include "talvano/models/chat_state.h"
#include "talvano/models/message_type.h"
#include "talvano/models/unread_chat.h"

namespace talvano {

// The stored forms of the chat records. Every decoder checks each length against the bytes that
// remain; a value that does not fit throws platform::StoreError, and the store leaves that one
// value out with an error line.

// ChatState (tag 36): 4 fields: 0 id (text), 1 lastReadMessage (text or null), 2
// unreadMessageCount (integer; missing or null reads 0), 3 persistentMessageHistory (link list or
// null). The history itself is made from the links when the chat is loaded.
class ChatStateAdapter final : public platform::RecordAdapter<ChatState> {
public:
    static constexpr std::uint8_t typeIdValue = 4;
    std::uint8_t typeId() const override { return typeIdValue; }
    ChatState read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const ChatState& chat) const override;
};

// SipMessage (tag 37): 4 fields, all required: 0 messageType (a MessageType record), 1 created
// (date-time), 2 messageForUI as its JSON text, 3 messageSeq (integer).
class SipMessageAdapter final : public platform::RecordAdapter<SipMessage> {
public:
    static constexpr std::uint8_t typeIdValue = 5;
    std::uint8_t typeId() const override { return typeIdValue; }
    SipMessage read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const SipMessage& message) const override;
};

// MessageType (tag 38): one byte, 1 local and 2 remote; any byte but 2 reads local.
class MessageTypeAdapter final : public platform::RecordAdapter<MessageType> {
public:
    static constexpr std::uint8_t typeIdValue = 6;
    std::uint8_t typeId() const override { return typeIdValue; }
    MessageType read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const MessageType& type) const override;
};

// UnreadChat (tag 39): 2 fields, both required: 0 id (text), 1 unreadMessageCount (integer).
class UnreadChatAdapter final : public platform::RecordAdapter<UnreadChat> {
public:
    static constexpr std::uint8_t typeIdValue = 7;
    std::uint8_t typeId() const override { return typeIdValue; }
    UnreadChat read(platform::BinaryReader& reader) const override;
    void write(platform::BinaryWriter& writer, const UnreadChat& chat) const override;
};

} // namespace talvano
