#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/chat_state.h"
#include "talvano/models/contact.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace talvano {

class ChatsNotifier;

// One chat of the signed-in user in the main window: its history, numbering, storage, unread
// count and window. Every change that is stored lands in one store transaction with the chat
// record and the account's unread list; when it cannot be stored, nothing changes in memory
// either and the call throws platform::StoreError.
class ChatStateNotifier {
public:
    // Loads the chat from the store (a new chat is stored at once with an empty link list).
    ChatStateNotifier(ChatsNotifier& chats, QString chatId);

    const ChatState& state() const { return _state; }
    const std::set<QString>& targets() const { return _targets; }

    // The message is numbered (history length + 1), stored and put in front of the history
    // before the first wait. Incoming: pushed to the open chat window, else counted unread; one
    // that cannot be stored is still pushed to the open window, marked unsaved, and the
    // StoreError goes on to the caller.
    QCoro::Task<std::int64_t> newRemoteMessage(ChatMessage message);
    // Outgoing: stored, then sent to the targets; a send that fails marks the stored message
    // not sent and throws, so the window that sent it learns it.
    QCoro::Task<std::int64_t> newLocalMessage(ChatMessage message);

    // Position of the message with sequence n in the newest-first history.
    std::size_t getRealPosition(std::int64_t seq) const;

    void setLastReadMessage(const QString& id);
    // Deletes the chat's messages and rewrites its record (count 0, nothing read) in one
    // transaction; the deleted keys are never handed out again.
    void clearHistory();
    void resetAllUnreadMessages();

    // Adds the contact's login to the targets and brings the chat's window up, starting a new
    // one when none is open, then resets the unread count. Throws std::invalid_argument for a
    // contact without a login.
    QCoro::Task<void> showChatWindow(Contact contact);
    void addContactTarget(const Contact& contact);
    bool isWindowActive() const;

private:
    // Numbers the message and stores it with the chat record; the unread list too when
    // `unreadCount` is given. Returns the stored copy.
    ChatMessage storeMessageInHistory(const ChatMessage& message, std::optional<std::int64_t> unreadCount);
    // Stores the chat as `next` (and the unread list with `unreadCount`), then makes it the state.
    void saveState(ChatState next, std::optional<std::int64_t> unreadCount);
    QCoro::Task<bool> sendMessageToWindow(std::int64_t seq);
    static QCoro::Task<void> pushToWindow(platform::WindowLink link, platform::WindowId window, QString json);
    void markNotSent(std::int64_t seq);
    void refreshController();
    void load();
    // The newest links of the chat, stored beside its record until the record takes them.
    QString tailKey() const;

    static constexpr std::size_t tailLimit = 256;

    ChatsNotifier& _chats;
    ChatState _state;
    std::set<QString> _targets;
    // How many of the last links are stored only under tailKey().
    std::size_t _tailed = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

public:
    ~ChatStateNotifier() { *_alive = false; }
    ChatStateNotifier(const ChatStateNotifier&) = delete;
    ChatStateNotifier& operator=(const ChatStateNotifier&) = delete;
};

} // namespace talvano
