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
    QCoro::Task<std::optional<QByteArray>> key() override;
};

talvano::Contact ann();

// Spins the event loop until `done` holds or the limit has passed; gives `done`'s last answer.
bool waitUntil(const std::function<bool()>& done, int limitMs = 8000);

struct NotificationProcess {
    QString support = testsupport::freshDir(QStringLiteral("notify"));
    std::map<platform::WindowId, talvano::AppInstance*> instances;
    std::unique_ptr<platform::WindowHub> hub;

    // `beforeInit` runs on the main window's container before the application's first-frame
    // start-up initialises the notification centre.
    explicit NotificationProcess(const std::function<void(platform::ProviderContainer&)>& beforeInit = {});
    ~NotificationProcess();

    platform::ProviderContainer& container();
    talvano::ChatsNotifier& chats();
    talvano::NotificationCenterNotifier& centre();
    talvano::NotificationCenterState state();
    const talvano::TalvanoLocalizations& texts();
    std::map<QString, talvano::ChatNotification> shown();
    // A message from Ann that the store files while her chat is not open.
    void annWrites(const QString& id, const QString& text);
    talvano::ChatPage* openChatPage();
};

} // namespace notifytest
