/*
 * Runs the application's main window inside a test process and gives tests short ways into its
 * chat store and notification centre. The constructor starts the hub on test hooks, seeds the
 * contact cache and then runs the application's own initialisation. The accessors go through the
 * container of window 0, so they depend on the hub being alive. annWrites() pushes a message in
 * through the chat store, and shown() and state() read what came of it.
 */
#include "notification_process.h"

namespace notifytest {

QCoro::Task<std::optional<QByteArray>> FixedKeys::key() {
    co_return QByteArray(32, 'k');
}

talvano::Contact ann() {
    talvano::Contact contact;
    contact.id = 42;
    contact.contactType = talvano::ContactType::domainUsers;
    // The name holds markup and an ampersand, so escaped and raw output of it differ.
    contact.displayName = QStringLiteral("Ann <b>Lee</b> & Co");
    contact.domainName = QStringLiteral("demo.example");
    contact.name = QStringLiteral("201");
    return contact;
}

// The condition is tried before the clock, so one that already holds succeeds even with a limit of
// 0.
bool waitUntil(const std::function<bool()>& done, int limitMs) {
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

NotificationProcess::NotificationProcess(
    const std::function<void(platform::ProviderContainer&)>& beforeInit) {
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

NotificationProcess::~NotificationProcess() {
    // Reset by hand so that events left by the teardown are drained while the other members still
    // exist.
    hub.reset();
    testsupport::drainEvents();
}

platform::ProviderContainer& NotificationProcess::container() {
    // at() throws when window 0 is not registered, where operator[] would insert a null pointer.
    return *instances.at(0)->container();
}

talvano::ChatsNotifier& NotificationProcess::chats() {
    return container().notifier(talvano::chatsProvider);
}

talvano::NotificationCenterNotifier& NotificationProcess::centre() {
    return container().notifier(talvano::notificationCenterControllerProvider);
}

talvano::NotificationCenterState NotificationProcess::state() {
    return centre().state().state;
}

const talvano::TalvanoLocalizations& NotificationProcess::texts() {
    return *container().read(talvano::localizationsProvider);
}

std::map<QString, talvano::ChatNotification> NotificationProcess::shown() {
    return container().read(talvano::notificationsForChatsProvider);
}

void NotificationProcess::annWrites(const QString& id, const QString& text) {
    // "42" is ann()'s id as text, which files the message under her chat.
    testsupport::runTask(chats().newChatMessage(QStringLiteral("42"), testsupport::remoteText(id, text)));
}

talvano::ChatPage* NotificationProcess::openChatPage() {
    // The map is ordered by id, so with several chat windows the lowest id wins.
    for (const auto& [id, instance] : instances) {
        if (id != platform::mainWindowId && instance->rootView()) {
            if (auto* page = qobject_cast<talvano::ChatPage*>(instance->rootView())) {
                return page;
            }
        }
    }
    return nullptr;
}

} // namespace notifytest
