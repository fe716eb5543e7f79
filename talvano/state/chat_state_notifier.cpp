#include "talvano/state/chat_state_notifier.h"

#include "platform/async/spawn.h"
#include "platform/json/json_text.h"
#include "platform/store/store_error.h"
#include "platform/windows/window_call_error.h"
#include "platform/windows/window_controller.h"
#include "talvano/models/new_engine_request.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/sip_backend.h"
#include "talvano/state/window_link_provider.h"
#include "talvano/utils/new_window_dimensions.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace talvano {

namespace {

// The chat record as it is stored: the history lives in its own records.
ChatState storedRecord(const ChatState& chat) {
    ChatState record;
    record.id = chat.id;
    record.lastReadMessage = chat.lastReadMessage;
    record.unreadMessageCount = chat.unreadMessageCount;
    record.persistentMessageHistory = chat.persistentMessageHistory;
    return record;
}

} // namespace

ChatStateNotifier::ChatStateNotifier(ChatsNotifier& chats, QString chatId) : _chats(chats) {
    _state.id = std::move(chatId);
    load();
}

void ChatStateNotifier::load() {
    const ChatStoreBoxes& boxes = _chats.boxes();
    if (!boxes.isOpen()) {
        return;
    }
    const QString key = _chats.chatKey(_state.id);
    const platform::StoreValue stored = boxes.chats->get(key);
    const ChatState* record = stored.as<ChatState>();
    if (record == nullptr) {
        if (!stored.isNull()) {
            _chats.log().warning(
                QStringLiteral("chat: the record of chat %1 is not a chat; it starts anew").arg(_state.id));
        }
        _state.persistentMessageHistory = boxes.messages->linkList();
        if (!boxes.chats->put(key, platform::StoreValue::record(storedRecord(_state)))) {
            _chats.log().error(QStringLiteral("chat: the new chat %1 could not be stored").arg(_state.id));
        }
        return;
    }
    _state.lastReadMessage = record->lastReadMessage;
    _state.persistentMessageHistory = record->persistentMessageHistory;
    // The account's unread list is the one source of the counts.
    _state.unreadMessageCount = _chats.unreadMessageCount(_state.id);
    if (!_state.persistentMessageHistory) {
        return;
    }
    // The links of the newest messages that the record does not hold yet.
    const platform::StoreValue tail = boxes.chats->get(tailKey());
    if (tail.kind() == platform::StoreValue::Kind::linkList &&
        tail.toLinkList().boxName == _state.persistentMessageHistory->boxName) {
        const auto& keys = tail.toLinkList().keys;
        _state.persistentMessageHistory->keys.insert(_state.persistentMessageHistory->keys.end(),
                                                     keys.begin(), keys.end());
        _tailed = keys.size();
    }
    std::vector<ChatMessage> history;
    for (const auto& value : boxes.store->resolve(*_state.persistentMessageHistory)) {
        if (const auto* message = value.as<SipMessage>()) {
            history.emplace_back(*message);
        }
    }
    std::stable_sort(history.begin(), history.end(), [](const ChatMessage& a, const ChatMessage& b) {
        return compareChatMessages(a, b) < 0;
    });
    _state.messageHistory.assign(history.rbegin(), history.rend());
}

QString ChatStateNotifier::tailKey() const {
    // "#" is in no login or domain, so no chat or unread key looks like this.
    return _chats.chatKey(_state.id) + QStringLiteral("#links");
}

std::size_t ChatStateNotifier::getRealPosition(std::int64_t seq) const {
    return _state.messageHistory.size() - static_cast<std::size_t>(seq);
}

ChatMessage ChatStateNotifier::storeMessageInHistory(const ChatMessage& message,
                                                     std::optional<std::int64_t> unreadCount) {
    const auto seq = static_cast<std::int64_t>(_state.messageHistory.size()) + 1;
    ChatMessage numbered = copyWithMessageSeq(message, seq);
    const ChatStoreBoxes& boxes = _chats.boxes();
    std::optional<std::int64_t> key;
    if (boxes.isOpen() && isSipMessage(numbered) && _state.persistentMessageHistory && _tailed < tailLimit) {
        // The link list grows with the chat: the new key joins the short list of the newest links
        // instead, so a message costs the same however long the chat is.
        platform::StoreLinkList tail{_state.persistentMessageHistory->boxName, {}};
        tail.keys.reserve(_tailed + 1);
        tail.keys.assign(_state.persistentMessageHistory->keys.end() - static_cast<std::ptrdiff_t>(_tailed),
                         _state.persistentMessageHistory->keys.end());
        const bool stored = boxes.store->write([&](platform::StoreBatch& batch) {
            key = batch.add(*boxes.messages, platform::StoreValue::record(std::get<SipMessage>(numbered)));
            if (!key) {
                throw platform::StoreError(QStringLiteral("the box chat-messages has no key left"));
            }
            tail.keys.emplace_back(static_cast<long long>(*key));
            batch.put(*boxes.chats, tailKey(), platform::StoreValue(std::move(tail)));
            if (unreadCount) {
                batch.put(*boxes.chats, _chats.unreadKey(), _chats.unreadListWith(_state.id, *unreadCount));
            }
        });
        if (!stored) {
            throw platform::StoreError(QStringLiteral("the message of chat %1 was not stored: %2")
                                           .arg(_state.id, boxes.store->lastError()));
        }
        _state.persistentMessageHistory->keys.emplace_back(static_cast<long long>(*key));
        ++_tailed;
    } else if (boxes.isOpen() && isSipMessage(numbered)) {
        // The record takes every link again, the newest ones included, once in a while.
        ChatState record;
        record.id = _state.id;
        record.lastReadMessage = _state.lastReadMessage;
        record.unreadMessageCount = unreadCount ? *unreadCount : _state.unreadMessageCount;
        if (const auto& links = _state.persistentMessageHistory) {
            platform::StoreLinkList grown{links->boxName, {}};
            grown.keys.reserve(links->keys.size() + 1);
            grown.keys.assign(links->keys.begin(), links->keys.end());
            record.persistentMessageHistory = std::move(grown);
        } else {
            // Without a link list the message could never be found again.
            record.persistentMessageHistory = boxes.messages->linkList();
        }
        const bool stored = boxes.store->write([&](platform::StoreBatch& batch) {
            key = batch.add(*boxes.messages, platform::StoreValue::record(std::get<SipMessage>(numbered)));
            if (!key) {
                throw platform::StoreError(QStringLiteral("the box chat-messages has no key left"));
            }
            record.persistentMessageHistory->keys.emplace_back(static_cast<long long>(*key));
            batch.put(*boxes.chats, _chats.chatKey(_state.id),
                      platform::StoreValue::record(std::move(record)));
            batch.deleteKey(*boxes.chats, tailKey());
            if (unreadCount) {
                batch.put(*boxes.chats, _chats.unreadKey(), _chats.unreadListWith(_state.id, *unreadCount));
            }
        });
        if (!stored) {
            throw platform::StoreError(QStringLiteral("the message of chat %1 was not stored: %2")
                                           .arg(_state.id, boxes.store->lastError()));
        }
        if (!_state.persistentMessageHistory) {
            _state.persistentMessageHistory = boxes.messages->linkList();
        }
        _state.persistentMessageHistory->keys.emplace_back(static_cast<long long>(*key));
        _tailed = 0;
    }
    if (unreadCount) {
        _state.unreadMessageCount = *unreadCount;
    }
    _state.messageHistory.push_front(numbered);
    return numbered;
}

void ChatStateNotifier::saveState(ChatState next, std::optional<std::int64_t> unreadCount) {
    if (unreadCount) {
        next.unreadMessageCount = *unreadCount;
    }
    const ChatStoreBoxes& boxes = _chats.boxes();
    if (boxes.isOpen()) {
        const bool stored = boxes.store->write([&](platform::StoreBatch& batch) {
            batch.put(*boxes.chats, _chats.chatKey(_state.id),
                      platform::StoreValue::record(storedRecord(next)));
            batch.deleteKey(*boxes.chats, tailKey()); // the record holds every link now
            if (unreadCount) {
                batch.put(*boxes.chats, _chats.unreadKey(), _chats.unreadListWith(_state.id, *unreadCount));
            }
        });
        if (!stored) {
            throw platform::StoreError(
                QStringLiteral("chat %1 was not stored: %2").arg(_state.id, boxes.store->lastError()));
        }
        _tailed = 0;
    }
    _state.lastReadMessage = next.lastReadMessage;
    _state.unreadMessageCount = next.unreadMessageCount;
    _state.persistentMessageHistory = next.persistentMessageHistory;
}

QCoro::Task<std::int64_t> ChatStateNotifier::newRemoteMessage(ChatMessage message) {
    const bool active = isWindowActive();
    const std::optional<std::int64_t> unread =
        active ? std::nullopt : std::optional<std::int64_t>(_state.unreadMessageCount + 1);
    std::int64_t seq = 0;
    try {
        seq = chatMessageFields(storeMessageInHistory(message, unread)).messageSeq;
    } catch (const platform::StoreError&) {
        if (active) {
            // Not kept, but read: the open window shows it with the error noted.
            ChatMessage shown = std::move(message);
            std::visit(
                [](auto& kind) {
                    kind.messageForUI.status = QString::fromLatin1(chatStatusUnsaved);
                    kind.messageForUI.showStatus = true;
                },
                shown);
            const auto link = _chats.ref().read(windowLinkProvider);
            const platform::WindowId window = *_state.windowController;
            const QString json = platform::dumpJsonText(chatMessageToJson(shown));
            platform::spawn(pushToWindow(link, window, json), _chats.log(),
                            QStringLiteral("unsaved message"));
        }
        throw;
    }
    if (unread) {
        _chats.unreadMessagesControl(_state.id, *unread);
        co_return seq;
    }
    const auto alive = _alive;
    const bool pushed = co_await sendMessageToWindow(seq);
    if (*alive && !pushed) {
        // The window went while the message was on its way: it counts as unread.
        const std::int64_t count = _state.unreadMessageCount + 1;
        saveState(storedRecord(_state), count);
        _chats.unreadMessagesControl(_state.id, count);
    }
    co_return seq;
}

QCoro::Task<std::int64_t> ChatStateNotifier::newLocalMessage(ChatMessage message) {
    const std::int64_t seq = chatMessageFields(storeMessageInHistory(message, std::nullopt)).messageSeq;
    if (!SipBackend::sendMessage(_state.messageHistory[getRealPosition(seq)], _targets,
                                 _chats.user().domainName, _chats.log())) {
        markNotSent(seq);
        throw std::runtime_error("the message was not sent");
    }
    co_return seq;
}

void ChatStateNotifier::markNotSent(std::int64_t seq) {
    ChatMessage& kept = _state.messageHistory[getRealPosition(seq)];
    std::visit([](auto& kind) { kind.messageForUI.status = QString::fromLatin1(chatStatusNotSent); }, kept);
    const ChatStoreBoxes& boxes = _chats.boxes();
    if (!boxes.isOpen() || !isSipMessage(kept) || !_state.persistentMessageHistory ||
        _state.persistentMessageHistory->keys.empty()) {
        return;
    }
    // The message was the last one stored.
    const platform::StoreKey key = _state.persistentMessageHistory->keys.back();
    const bool stored = boxes.store->write([&](platform::StoreBatch& batch) {
        batch.put(*boxes.messages, key, platform::StoreValue::record(std::get<SipMessage>(kept)));
    });
    if (!stored) {
        _chats.log().error(QStringLiteral("chat: the failed send of a message of chat %1 was not stored: %2")
                               .arg(_state.id, boxes.store->lastError()));
    }
}

bool ChatStateNotifier::isWindowActive() const {
    if (!_state.windowController) {
        return false;
    }
    const platform::WindowHub* hub = _chats.ref().read(windowLinkProvider).hub();
    return hub != nullptr && hub->isOpen(*_state.windowController);
}

QCoro::Task<void> ChatStateNotifier::pushToWindow(platform::WindowLink link, platform::WindowId window,
                                                  QString json) {
    try {
        (void)co_await link.invokeMethod(window, QStringLiteral("chatMessageRequest"), json);
    } catch (const platform::WindowCallError&) {
        // The window went meanwhile; the message was never kept.
    }
}

QCoro::Task<bool> ChatStateNotifier::sendMessageToWindow(std::int64_t seq) {
    if (!isWindowActive()) {
        co_return false;
    }
    const platform::WindowLink link = _chats.ref().read(windowLinkProvider);
    const QString json =
        platform::dumpJsonText(chatMessageToJson(_state.messageHistory[getRealPosition(seq)]));
    try {
        (void)co_await link.invokeMethod(*_state.windowController, QStringLiteral("chatMessageRequest"),
                                         json);
    } catch (const platform::WindowCallError&) {
        co_return false;
    }
    co_return true;
}

void ChatStateNotifier::setLastReadMessage(const QString& id) {
    ChatState next = storedRecord(_state);
    next.lastReadMessage = id;
    saveState(std::move(next), std::nullopt);
}

void ChatStateNotifier::clearHistory() {
    const ChatStoreBoxes& boxes = _chats.boxes();
    ChatState next = storedRecord(_state);
    next.lastReadMessage.reset();
    next.unreadMessageCount = 0;
    if (next.persistentMessageHistory) {
        next.persistentMessageHistory->keys.clear();
    }
    if (boxes.isOpen()) {
        const bool stored = boxes.store->write([&](platform::StoreBatch& batch) {
            if (_state.persistentMessageHistory) {
                for (const auto& key : _state.persistentMessageHistory->keys) {
                    batch.deleteKey(*boxes.messages, key);
                }
            }
            batch.put(*boxes.chats, _chats.chatKey(_state.id), platform::StoreValue::record(next));
            batch.deleteKey(*boxes.chats, tailKey());
            batch.put(*boxes.chats, _chats.unreadKey(), _chats.unreadListWith(_state.id, 0));
        });
        if (!stored) {
            throw platform::StoreError(
                QStringLiteral("chat %1 was not cleared: %2").arg(_state.id, boxes.store->lastError()));
        }
    }
    _tailed = 0;
    _state.messageHistory.clear();
    _state.lastReadMessage.reset();
    _state.unreadMessageCount = 0;
    _state.persistentMessageHistory = next.persistentMessageHistory;
    _chats.unreadMessagesControl(_state.id, 0);
}

void ChatStateNotifier::resetAllUnreadMessages() {
    saveState(storedRecord(_state), 0);
    _chats.unreadMessagesControl(_state.id, 0);
}

void ChatStateNotifier::addContactTarget(const Contact& contact) {
    if (!contact.name || contact.name->isEmpty()) {
        throw std::invalid_argument("the contact has no login");
    }
    _targets.insert(*contact.name);
}

QCoro::Task<void> ChatStateNotifier::showChatWindow(Contact contact) {
    platform::Ref& ref = _chats.ref();
    const auto engine = ref.read(engineInstanceProvider);
    const auto dimensions =
        newWindowDimensions(WindowType::chat, engine ? engine->screen : std::nullopt, _chats.log());
    addContactTarget(contact);
    platform::WindowHub* hub = ref.read(windowLinkProvider).hub();
    if (isWindowActive()) {
        if (QWidget* window = hub->window(*_state.windowController)) {
            platform::WindowController controller(*window, *_state.windowController);
            controller.show();
            controller.focus();
        }
    } else {
        refreshController();
        if (_state.windowController && hub != nullptr) {
            if (QWidget* window = hub->window(*_state.windowController)) {
                platform::WindowController controller(*window, *_state.windowController);
                controller.setFrame(
                    QRect(0, 0, static_cast<int>(dimensions[0]), static_cast<int>(dimensions[1])));
                controller.center();
                controller.setTitle(ref.read(localizationsProvider)->chatWithName(contact.displayName));
                controller.show();
            }
        }
    }
    resetAllUnreadMessages();
    co_return;
}

void ChatStateNotifier::refreshController() {
    platform::Ref& ref = _chats.ref();
    platform::WindowHub* hub = ref.read(windowLinkProvider).hub();
    const auto engine = ref.read(engineInstanceProvider);
    if (hub == nullptr || !engine) {
        _chats.log().warning(QStringLiteral("chat: no window hub; the chat window cannot be opened"));
        return;
    }
    const auto controller = EngineInstance::createNewInstance<ChatState>(
        *hub, engine, WindowType::chat, _state, [](const ChatState& chat) { return chat.toJson(); });
    _state.windowController = controller.windowId;
}

} // namespace talvano
