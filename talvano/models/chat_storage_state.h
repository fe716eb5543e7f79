#pragma once

#include "platform/json/ordered_json.h"
#include "talvano/models/unread_chat.h"

#include <QString>

#include <cstdint>
#include <set>

namespace talvano {

// The state of all chats of the main window: the unread chats (at most one per chat id, none
// with a count of 0) and the chat ids met in this process.
struct ChatStorageState {
    std::set<UnreadChat> unreadChats;
    std::set<QString> chats;

    bool operator==(const ChatStorageState&) const = default;

    std::int64_t unreadMessagesCount() const {
        std::int64_t sum = 0;
        for (const auto& chat : unreadChats) {
            sum += chat.unreadMessageCount;
        }
        return sum;
    }

    platform::Json toJson() const {
        platform::Json unread = platform::Json::array();
        for (const auto& chat : unreadChats) {
            unread.push_back(chat.toJson());
        }
        platform::Json ids = platform::Json::array();
        for (const auto& id : chats) {
            ids.push_back(id);
        }
        platform::Json json = platform::Json::object();
        json["unreadChats"] = std::move(unread);
        json["chats"] = std::move(ids);
        return json;
    }
};

} // namespace talvano
