#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/state/app_state_services.h"

namespace talvano {

// The app-wide state's way into the chat store of whoever is signed in at the moment:
// every call goes to the current chatsProvider.
class ChatStoreService final : public ChatService {
public:
    explicit ChatStoreService(platform::Ref& ref) : _ref(ref) {}

    // Files a received text as a remote message of the chat; stored before this returns.
    void newChatMessage(const QString& chatId, ReceivedChatMessage message) override;
    QCoro::Task<std::optional<QString>> handleMethodCallback(platform::WindowMethodCall call,
                                                             platform::WindowId fromWindowId) override;
    void closeWindows() override;

private:
    platform::Ref& _ref;
};

} // namespace talvano
