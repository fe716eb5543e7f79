#include "talvano/state/chats_notifier.h"

#include "platform/json/json_text.h"
#include "platform/store/store_error.h"
#include "talvano/state/window_link_provider.h"

#include <stdexcept>

namespace talvano {

namespace {

// The account's stored unread list; entries that are not UnreadChat or count 0 are left out.
ChatStorageState storedUnread(const AppUser& user, const ChatStoreBoxes& boxes, platform::Logger& log) {
    ChatStorageState state;
    if (user.anon || !boxes.isOpen()) {
        return state;
    }
    const platform::StoreValue stored = boxes.chats->get(user.fullId() + QStringLiteral("-unread"));
    if (stored.kind() != platform::StoreValue::Kind::list) {
        return state;
    }
    std::map<QString, std::int64_t> counts;
    for (const auto& entry : stored.toList()) {
        if (const auto* unread = entry.as<UnreadChat>()) {
            counts[unread->id] = unread->unreadMessageCount;
        } else {
            log.warning(QStringLiteral("chat: an entry of the unread list is not an unread chat; left out"));
        }
    }
    for (const auto& [id, count] : counts) {
        if (count > 0) {
            state.unreadChats.insert(UnreadChat{id, count});
        }
    }
    return state;
}

} // namespace

ChatStoreBoxes openChatBoxes(ChatStoreBoxes boxes, platform::Logger& log) {
    if (!boxes.store) {
        return {};
    }
    try {
        if (!boxes.chats) {
            boxes.chats = &boxes.store->openBox(QStringLiteral("chats"));
        }
        if (!boxes.messages) {
            boxes.messages = &boxes.store->openBox(QStringLiteral("chat-messages"));
        }
    } catch (const platform::StoreError& error) {
        log.error(QStringLiteral("chat: the chat boxes cannot be opened (%1); chats are kept in memory only")
                      .arg(error.message()));
        return {};
    }
    return boxes;
}

ChatsNotifier::ChatsNotifier(platform::Ref& ref, AppUser user, ChatStoreBoxes boxes)
    : StateNotifier(storedUnread(user, boxes, ref.logger())), _ref(ref), _user(std::move(user)),
      _boxes(_user.anon ? ChatStoreBoxes{} : boxes),
      _unreadChanges(ref.logger(), QStringLiteral("unread chats")), _windows(ref.read(windowLinkProvider)) {}

ChatsNotifier::~ChatsNotifier() {
    *_alive = false;
    closeChatWindows();
}

void ChatsNotifier::closeChatWindows() {
    // The link read at creation: the container may be ending when this runs.
    platform::WindowHub* hub = _windows.hub();
    if (hub == nullptr) {
        return;
    }
    for (const auto& [id, chat] : _chatNotifiers) {
        if (const auto window = chat->state().windowController; window && hub->isOpen(*window)) {
            hub->closeWindow(*window);
        }
    }
}

ChatStateNotifier& ChatsNotifier::chat(const QString& chatId) {
    auto it = _chatNotifiers.find(chatId);
    if (it == _chatNotifiers.end()) {
        it = _chatNotifiers.emplace(chatId, std::make_unique<ChatStateNotifier>(*this, chatId)).first;
    }
    return *it->second;
}

QCoro::Task<std::int64_t> ChatsNotifier::newChatMessage(QString chatId, ChatMessage message) {
    registerChatForNotifications(chatId);
    ChatStateNotifier& one = chat(chatId);
    if (chatMessageFields(message).messageType == MessageType::remote) {
        co_return co_await one.newRemoteMessage(std::move(message));
    }
    co_return co_await one.newLocalMessage(std::move(message));
}

void ChatsNotifier::registerChatForNotifications(const QString& chatId) {
    if (state().chats.count(chatId) != 0) {
        return;
    }
    ChatStorageState next = state();
    next.chats.insert(chatId);
    setState(std::move(next));
}

ChatStateNotifier* ChatsNotifier::findContactChatByWID(platform::WindowId windowId) {
    for (const QString& id : state().chats) {
        ChatStateNotifier& one = chat(id);
        if (one.state().windowController == windowId) {
            return &one;
        }
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> ChatsNotifier::handleMethodCallback(platform::WindowMethodCall call,
                                                                        platform::WindowId windowId) {
    ChatStateNotifier* one = findContactChatByWID(windowId);
    if (one == nullptr) {
        co_return std::nullopt;
    }
    const QString chatId = one->state().id;
    if (call.method == QLatin1String("chatMessageRequest")) {
        if (!call.arguments) {
            throw std::invalid_argument("chatMessageRequest: the argument must be a ChatMessage");
        }
        ChatMessage message = chatMessageFromJson(platform::parseJson(*call.arguments));
        const std::int64_t seq = co_await newChatMessage(chatId, std::move(message));
        co_return QString::number(seq);
    }
    if (call.method == QLatin1String("chatMessageUpdateLastReadMessage")) {
        if (call.arguments) {
            one->setLastReadMessage(*call.arguments);
        }
        co_return std::nullopt;
    }
    if (call.method == QLatin1String("chatDelete")) {
        one->clearHistory();
        co_return std::nullopt;
    }
    co_return std::nullopt;
}

void ChatsNotifier::unreadMessagesControl(const QString& chatId, std::int64_t count) {
    ChatStorageState next = state();
    std::erase_if(next.unreadChats, [&](const UnreadChat& chat) { return chat.id == chatId; });
    const UnreadChat changed{chatId, count};
    if (count > 0) {
        next.unreadChats.insert(changed);
    }
    setState(std::move(next));
    _unreadChanges.add(changed);
    const auto hook = _ref.read(chatNotificationHookProvider);
    if (count > 0) {
        if (hook.showUnreadMessagesForChat) {
            hook.showUnreadMessagesForChat(chatId, count);
        }
    } else if (hook.cancelForChat) {
        hook.cancelForChat(chatId);
    }
}

std::int64_t ChatsNotifier::unreadMessageCount(const QString& chatId) const {
    for (const auto& chat : state().unreadChats) {
        if (chat.id == chatId) {
            return chat.unreadMessageCount;
        }
    }
    return 0;
}

platform::StoreValue ChatsNotifier::unreadListWith(const QString& chatId, std::int64_t count) const {
    platform::StoreValue::List list;
    for (const auto& chat : state().unreadChats) {
        if (chat.id != chatId) {
            list.push_back(platform::StoreValue::record(chat));
        }
    }
    if (count > 0) {
        list.push_back(platform::StoreValue::record(UnreadChat{chatId, count}));
    }
    return platform::StoreValue(std::move(list));
}

QCoro::Task<void> ChatsNotifier::showChat(Contact contact) {
    const QString chatId = getChatIdFromContact(contact);
    registerChatForNotifications(chatId);
    co_await chat(chatId).showChatWindow(std::move(contact));
}

} // namespace talvano

// The chat store's state code, once for every user (see platform/state/shared_states.h).
PLATFORM_STATE_INSTANTIATE(talvano::ChatStoreBoxes);
PLATFORM_STATE_INSTANTIATE(talvano::ChatStorageState);
