#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "parlokit/models/incoming_sip_message.h"
#include "platform/async/timer.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/authorization_data.h"
#include "talvano/state/app_state.h"
#include "talvano/state/app_state_services.h"
#include "talvano/state/call_details.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace talvano {

class MainWindowService;

// The app-wide state controller of the main window: presence, readiness, the engine's
// start and its incoming calls and messages, call placement, sign-out, the current
// campaign, and the window's cross-window service. UI thread only.
class AppStateNotifier : public platform::StateNotifier<AppState> {
public:
    explicit AppStateNotifier(platform::Ref& ref);
    ~AppStateNotifier() override;

    // Starts the engine unless it was started (or failed) before.
    void ensureThatParloIsRunning();
    ParloLoadStatus initParlo();
    // The first-frame start-up, once per window; rethrows a step's failure after it
    // dismissed the overlay and marked the start-up done.
    QCoro::Task<void> initApp();

    // The new call id, or "-1" when refused (a call to one of the user's own numbers, or a
    // target that holds a control character or a space) or when the engine gave no call.
    QString placeCall(const CallDetails& details, ScreenContext* context = nullptr, bool video = false);
    QCoro::Task<void> logout();
    // Closes the chat and transfer windows of the session that ends (a transfer under way is
    // cancelled first, while the session still names the peer's domain).
    void closeSessionWindows();

    void startNewCampaign(const Campaign& campaign);
    // Clears the current campaign only when it is this one: a late end of an earlier
    // campaign leaves a newer one running.
    void finishCampaign(const Campaign& campaign);

    // Presence.
    void updatePresence(const std::optional<AppPresence>& presence);
    void readyToRecieveCalls(bool ready = true);
    void refreshTimerForAwayStatus();
    void refreshCurrentStateCounter();
    void createCheckLock();

    // The call, configuration, presence and video listeners of this container become the
    // engine client's listeners.
    static void loadNotifiers(platform::Ref& ref);

private:
    template <class F> void change(F&& f) {
        AppState next = state();
        f(next);
        setState(std::move(next));
    }
    void onSession(const std::shared_ptr<AuthorizationData>& session);
    void onIncomingCall(const QStringList& event);
    void onIncomingMessage(const parlokit::IncomingSipMessage& message);
    void onAwayTimer();
    void failedCall(ScreenContext* context, const QString& why);
    QString domainName() const;
    platform::Logger& log() const { return _ref.logger(); }

    platform::Ref& _ref;
    AppStateServices _services;
    std::shared_ptr<MainWindowService> _windowService;
    platform::Timer _awayTimer;
    platform::Timer _stateSecondsTimer;
    platform::Timer _checkLockTimer;
    platform::Subscription _incomingCalls;
    platform::Subscription _incomingMessages;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    // The log the engine's own lines go to, while this instance started the engine.
    platform::Logger* _engineLog = nullptr;
};

inline const platform::NotifierProvider<AppStateNotifier> appStateControllerProvider{
    "appStateControllerProvider", [](platform::Ref& ref) { return std::make_unique<AppStateNotifier>(ref); }};

// The shell's override of the settings' away-timer hook: writing "awaySecs" restarts
// the controller's away timer.
platform::Override awayTimerHookOverride();

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::AppState);
