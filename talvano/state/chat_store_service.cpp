#include "talvano/state/chat_store_service.h"

#include "platform/async/spawn.h"
#include "talvano/state/chats_notifier.h"

namespace talvano {

void ChatStoreService::newChatMessage(const QString& chatId, ReceivedChatMessage message) {
    ChatKitMessage shown;
    shown.authorId = message.authorId;
    shown.authorFirstName = message.authorFirstName;
    shown.createdAt = message.createdAt;
    shown.id = message.id;
    shown.text = message.text;
    SipMessage received = SipMessage::make(message.time, std::move(shown), MessageType::remote);
    platform::spawn(_ref.notifier(chatsProvider).newChatMessage(chatId, std::move(received)), _ref.logger(),
                    QStringLiteral("newChatMessage"));
}

QCoro::Task<std::optional<QString>> ChatStoreService::handleMethodCallback(platform::WindowMethodCall call,
                                                                           platform::WindowId fromWindowId) {
    // Held while the reply is awaited: a sign-in meanwhile makes a new store, not a dangling one.
    auto reply = _ref.notifier(chatsProvider).handleMethodCallback(std::move(call), fromWindowId);
    co_return co_await std::move(reply);
}

void ChatStoreService::closeWindows() {
    _ref.notifier(chatsProvider).closeChatWindows();
}

} // namespace talvano
