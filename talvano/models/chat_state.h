#pragma once

#include "platform/json/ordered_json.h"
#include "platform/store/store_link_list.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/chat_message.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <optional>

namespace talvano {

// One chat of the signed-in user with another user of the domain (type id 4 in the store).
struct ChatState {
    QString id; // the other user's contact id in decimal
    std::optional<QString> lastReadMessage;
    std::int64_t unreadMessageCount = 0;
    std::deque<ChatMessage> messageHistory; // newest first
    // The same messages as records of the box "chat-messages".
    std::optional<platform::StoreLinkList> persistentMessageHistory;
    // The chat's window while the main window knows one.
    std::optional<platform::WindowId> windowController;

    // Chats are the same chat when their ids are.
    bool operator==(const ChatState& other) const { return id == other.id; }

    // {"id", "lastReadMessage", "unreadMessageCount", "messageHistory"}; the links and the window
    // are neither written nor read.
    platform::Json toJson() const;
    // Throws platform::JsonDecodeError.
    static ChatState fromJson(const platform::Json& json);
};

} // namespace talvano
