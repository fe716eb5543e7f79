#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "platform/windows/window_hub.h"
#include "talvano/models/chat_storage_state.h"
#include "talvano/models/contact.h"
#include "talvano/state/app_user.h"
#include "talvano/state/chat_state_notifier.h"
#include "talvano/state/chat_store_providers.h"
#include "talvano/state/user_provider.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

namespace talvano {

// All chats of the signed-in account in the main window. Made for one account: chatsProvider
// makes a new one at every sign-in and sign-out, so nothing of one user reaches the next.
class ChatsNotifier : public platform::StateNotifier<ChatStorageState> {
public:
    ChatsNotifier(platform::Ref& ref, AppUser user, ChatStoreBoxes boxes);
    ~ChatsNotifier() override;

    static QString getChatIdFromContact(const Contact& contact) { return QString::number(contact.id); }

    QCoro::Task<std::int64_t> newChatMessage(QString chatId, ChatMessage message);
    void registerChatForNotifications(const QString& chatId);
    ChatStateNotifier* findContactChatByWID(platform::WindowId windowId);
    // The chat windows' calls; null for a window that owns no chat.
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call,
                                                             platform::WindowId windowId);
    // Sets the chat's entry of the unread set (none for 0), tells the change stream and asks for
    // a notification when the count is above 0. Storing is the caller's (in its transaction).
    void unreadMessagesControl(const QString& chatId, std::int64_t count);
    std::int64_t unreadMessageCount(const QString& chatId) const;
    QCoro::Task<void> showChat(Contact contact);
    // Closes every open window of this account's chats: they end with the account's chat store
    // (sign-out, another user), so nothing typed there can look sent.
    void closeChatWindows();

    // The chat, loaded on first use.
    ChatStateNotifier& chat(const QString& chatId);
    // One event per count set, also for 0 or an unchanged count.
    platform::Broadcast<UnreadChat>& unreadChanges() { return _unreadChanges; }

    // For the chats of this account.
    const AppUser& user() const { return _user; }
    const ChatStoreBoxes& boxes() const { return _boxes; }
    platform::Ref& ref() { return _ref; }
    platform::Logger& log() { return _ref.logger(); }
    QString chatKey(const QString& chatId) const { return chatId + QStringLiteral("-") + _user.fullId(); }
    QString unreadKey() const { return _user.fullId() + QStringLiteral("-unread"); }
    // The stored form of the unread list with the chat's count set to `count`.
    platform::StoreValue unreadListWith(const QString& chatId, std::int64_t count) const;

private:
    platform::Ref& _ref;
    AppUser _user;
    ChatStoreBoxes _boxes;
    platform::Broadcast<UnreadChat> _unreadChanges;
    std::map<QString, std::unique_ptr<ChatStateNotifier>> _chatNotifiers;
    platform::WindowLink _windows;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The chat store of the signed-in account, made again when the user changes.
inline const platform::NotifierProvider<ChatsNotifier> chatsProvider{
    "chatsProvider", [](platform::Ref& ref) {
        AppUser user = ref.watch(userProvider);
        ChatStoreBoxes boxes;
        if (!user.anon) {
            boxes = openChatBoxes(ref.read(chatStoreBoxesProvider), ref.logger());
        }
        return std::make_unique<ChatsNotifier>(ref, std::move(user), boxes);
    }};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::ChatStorageState);
