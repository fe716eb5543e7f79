#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/store/store.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace talvano {

// The store and the two chat boxes of the main window: "chats" (chat records and the
// accounts' unread lists) and "chat-messages" (one SipMessage per stored message). The shell
// overrides it with the store alone; the boxes open with the first signed-in account's chat store
// (openChatBoxes), so a start does not read the history. Without a store chats live in memory only.
struct ChatStoreBoxes {
    platform::Store* store = nullptr;
    platform::Box* chats = nullptr;
    platform::Box* messages = nullptr;

    bool operator==(const ChatStoreBoxes&) const = default;
    bool isOpen() const { return store && chats && messages; }
};

// The boxes of `boxes.store` opened (the same objects when open already); none when there is no
// store or a box cannot be opened (logged).
ChatStoreBoxes openChatBoxes(ChatStoreBoxes boxes, platform::Logger& log);

inline const platform::Provider<ChatStoreBoxes> chatStoreBoxesProvider{
    "chatStoreBoxesProvider", [](platform::Ref&) { return ChatStoreBoxes{}; }};

// How the chat store reaches the notification centre: asked with a chat's new unread count
// whenever it rises, and to take the chat's notification away once nothing of it is unread
// (the chat opened, or its count back to 0). None: nothing is shown.
struct ChatNotificationHook {
    std::function<void(const QString& chatId, std::int64_t count)> showUnreadMessagesForChat;
    std::function<void(const QString& chatId)> cancelForChat;
};

inline const platform::Provider<ChatNotificationHook> chatNotificationHookProvider{
    "chatNotificationHookProvider", [](platform::Ref&) { return ChatNotificationHook{}; }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::ChatStoreBoxes);
