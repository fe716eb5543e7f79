#pragma once

// The main window as the application runs it, with its chat store and notification centre, on
// whatever session bus the test has set up; Ann is among the cached domain users.

#include "platform/json/ordered_json.h"

#include "platform/store/store_key_provider.h"
#include "support/app_hub.h"
#include "support/chat_messages.h"
#include "support/run_task.h"
#include "support/test_env.h"
#include "talvano/main/app_instance.h"
#include "talvano/main/chat_window_start.h"
#include "talvano/pages/chat/chat_page.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/notification_center_notifier.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace notifytest {

class FixedKeys final : public platform::StoreKeyProvider {
public:
    QCoro::Task<std::optional<QByteArray>> key() override { co_return QByteArray(32, 'k'); }
};

inline talvano::Contact ann() {
    talvano::Contact contact;
    contact.id = 42;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = QStringLiteral("Ann <b>Lee</b> & Co");
    contact.domainName = QStringLiteral("demo.example");
    contact.name = QStringLiteral("201");
    return contact;
}

// Spins the event loop until `done` holds or the limit has passed; gives `done`'s last answer.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

struct NotificationProcess {
    QString support = testsupport::freshDir(QStringLiteral("notify"));
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    std::unique_ptr<platform::WindowHub> hub;

    // `beforeInit` runs on the main window's container before the application's first-frame
    // start-up initialises the notification centre.
    explicit NotificationProcess(const std::function<void(platform::ProviderContainer&)>& beforeInit = {}) {
        auto hooks = std::make_shared<talvano::AppHooks>();
        hooks->applicationSupport = support;
        hooks->version = QStringLiteral("1.0.0");
        hooks->storeKeys = [](const talvano::AppData&, platform::Logger&) {
            return std::make_unique<FixedKeys>();
        };
        hooks->exit = [](int) {};
        hooks->systemTrayAvailable = [] { return false; };
        hooks->subWindows[talvano::WindowType::chat] = talvano::prepareChatWindow;
        hooks->rootView = [](const talvano::RootViewContext& context) -> QWidget* {
            return context.page ? context.page : new QWidget(context.window);
        };
        hub = testsupport::appHub(hooks, instances);
        hub->startMain({QStringLiteral("talvano")});
        testsupport::drainEvents();
        auto& c = container();
        // Signed out, the controller fills the caches from empty books: Ann comes after.
        (void)c.read(talvano::appStateControllerProvider);
        c.notifier(talvano::persistentContactsCacheProvider).setState(QList<talvano::Contact>{ann()});
        if (beforeInit) {
            beforeInit(c);
        }
        testsupport::runTask(c.notifier(talvano::appStateControllerProvider).initApp());
    }
    ~NotificationProcess() {
        hub.reset();
        testsupport::drainEvents();
    }

    platform::ProviderContainer& container() { return *instances.at(0)->container(); }
    talvano::ChatsNotifier& chats() { return container().notifier(talvano::chatsProvider); }
    talvano::NotificationCenterNotifier& centre() {
        return container().notifier(talvano::notificationCenterControllerProvider);
    }
    talvano::NotificationCenterState state() { return centre().state().state; }
    const talvano::TalvanoLocalizations& texts() { return *container().read(talvano::localizationsProvider); }
    std::map<QString, talvano::ChatNotification> shown() {
        return container().read(talvano::notificationsForChatsProvider);
    }
    // A message from Ann that the store files while her chat is not open.
    void annWrites(const QString& id, const QString& text) {
        testsupport::runTask(chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText(id, text)));
    }
    talvano::ChatPage* openChatPage() {
        for (const auto& [id, instance] : instances) {
            if (id != platform::mainWindowId && instance->rootView()) {
                if (auto* page = qobject_cast<talvano::ChatPage*>(instance->rootView())) {
                    return page;
                }
            }
        }
        return nullptr;
    }
};

} // namespace notifytest
