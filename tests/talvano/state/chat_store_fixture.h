#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "app_state_fixture.h"

#include "platform/json/json_text.h"
#include "platform/windows/window_hub.h"
#include "support/chat_messages.h"
#include "talvano/models/chat_record_adapters.h"
#include "talvano/state/chat_store_service.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/window_link_provider.h"

#include <memory>
#include <utility>
#include <vector>

namespace chattest {

// What the chat windows of the test hub were started with and were pushed.
struct WindowLog {
    std::vector<std::pair<platform::WindowId, QString>> starts; // window, start request
    std::vector<std::pair<platform::WindowId, QString>> pushes; // window, method + ":" + argument
};

inline QCoro::Task<std::optional<QString>> recordPush(std::shared_ptr<WindowLog> log, platform::WindowId id,
                                                      platform::WindowMethodCall call) {
    log->pushes.emplace_back(id, call.method + QStringLiteral(":") + call.arguments.value_or(QString()));
    co_return std::nullopt;
}

class MainWindow final : public platform::WindowInstance {};

// A sub-window that only records: the chat window's side of the hub, for the store's tests.
class RecordingWindow final : public platform::WindowInstance {
public:
    RecordingWindow(platform::WindowHub& hub, platform::WindowId id, const QStringList& arguments,
                    std::shared_ptr<WindowLog> log) {
        log->starts.emplace_back(id, arguments.value(2));
        hub.setMethodHandler(id, [log, id](platform::WindowMethodCall call, platform::WindowId) {
            return recordPush(log, id, std::move(call));
        });
    }
};

inline void registerChatAdapters(platform::Store& store) {
    store.registerAdapter(std::make_unique<talvano::ChatStateAdapter>());
    store.registerAdapter(std::make_unique<talvano::SipMessageAdapter>());
    store.registerAdapter(std::make_unique<talvano::MessageTypeAdapter>());
    store.registerAdapter(std::make_unique<talvano::UnreadChatAdapter>());
}

using testsupport::remoteText;

inline talvano::SipMessage localText(const QString& id, const QString& text,
                                     std::int64_t at = 1700000000000) {
    talvano::SipMessage message = remoteText(id, text, at);
    message.messageType = talvano::MessageType::local;
    message.messageForUI.authorId = QStringLiteral("11");
    message.messageForUI.showStatus = true;
    message.messageForUI.status = QStringLiteral("delivered");
    return message;
}

// The main window's state over a real store with the chat boxes, a real hub whose sub-windows
// record what reaches them, and the engine stand-in behind the real binding.
class ChatStoreTest : public apptest::AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        openChatBoxes();
        hub = std::make_unique<platform::WindowHub>(
            [log = windows](platform::WindowHub& h, platform::WindowId id,
                            QStringList arguments) -> std::unique_ptr<platform::WindowInstance> {
                if (id == platform::mainWindowId) {
                    return std::make_unique<MainWindow>(); // its service comes with the app-wide state
                }
                return std::make_unique<RecordingWindow>(h, id, arguments, log);
            });
        hub->startMain({});
        services.windowLink = platform::WindowLink(*hub, platform::mainWindowId);
        directory->users = {apptest::domainUser(42, QStringLiteral("Ann"), QStringLiteral("demo.example"),
                                                QStringLiteral("201")),
                            apptest::domainUser(43, QStringLiteral("Bob"), QStringLiteral("demo.example"),
                                                QStringLiteral("202"))};
    }
    void TearDown() override {
        AppStateTest::TearDown();
        hub.reset();
    }

    void openChatBoxes() {
        registerChatAdapters(*fixture.store);
        boxes = talvano::ChatStoreBoxes{fixture.store.get(), &fixture.store->openBox(QStringLiteral("chats")),
                                        &fixture.store->openBox(QStringLiteral("chat-messages"))};
        devicesBox = &fixture.store->openBox(QStringLiteral("user_devs"));
    }

    // The container as the shell composes it: the chat store behind the app-wide state.
    void makeChatContainer() {
        services.chats.reset();
        makeContainer(
            {talvano::chatStoreBoxesProvider.overrideWithValue(boxes),
             talvano::windowLinkProvider.overrideWithValue(services.windowLink),
             talvano::chatNotificationHookProvider.overrideWithValue(talvano::ChatNotificationHook{
                 [this](const QString& chatId, std::int64_t count) { notified.emplace_back(chatId, count); },
                 {}}),
             talvano::appStateServicesProvider.overrideWith([this](platform::Ref& ref) {
                 talvano::AppStateServices s = services;
                 s.chats = std::make_shared<talvano::ChatStoreService>(ref);
                 return s;
             })});
        (void)app(); // installs the main window's service
    }

    // Quits and starts again on the same store folder, signed in as before.
    void restartSignedIn(std::shared_ptr<talvano::AuthorizationData> s = apptest::session()) {
        container.reset();
        fixture.store.reset();
        fixture.openStore();
        openChatBoxes();
        makeChatContainer();
        signIn(std::move(s));
    }

    talvano::ChatsNotifier& chats() { return container->notifier(talvano::chatsProvider); }
    std::int64_t store(const QString& chatId, talvano::ChatMessage message) {
        return testsupport::runTask(chats().newChatMessage(chatId, std::move(message)));
    }
    std::optional<QString> callFrom(platform::WindowId window, const QString& method,
                                    std::optional<QString> argument = std::nullopt) {
        return testsupport::runTask(
            hub->invokeMethod(window, platform::mainWindowId, method, std::move(argument)));
    }
    platform::StoreValue storedUnread(const QString& fullId = QStringLiteral("100@demo.example")) {
        return boxes.chats->get(fullId + QStringLiteral("-unread"));
    }

    talvano::ChatStoreBoxes boxes;
    std::unique_ptr<platform::WindowHub> hub;
    std::shared_ptr<WindowLog> windows = std::make_shared<WindowLog>();
    std::vector<std::pair<QString, std::int64_t>> notified;
};

} // namespace chattest
