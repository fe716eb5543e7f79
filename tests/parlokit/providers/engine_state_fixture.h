#pragma once

#include "parlokit/bindings/native_types.h"
#include "parlokit/bindings/video_notifier.h"
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/log/logger.h"
#include "platform/state/provider_container.h"
#include "support/idle_video_notifier.h"

#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace parlokit {
// Lets the tests start the engine more than once per process.
struct AppClientControllerTestAccess {
    static void reset();
};
} // namespace parlokit

namespace statetest {

// The video listener the engine start needs; video state is not under test here.
using IdleVideoNotifier = testsupport::IdleVideoNotifier;

// The engine stand-in on a manual clock behind the real binding, with the state holders of one
// container as its listeners; the container's timers run in virtual time.
class EngineStateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // init, start and loadNotifiers with this container's listeners.
    void startEngine();
    // startEngine, then the application's account, registered.
    void startRegistered();

    // Moves the engine clock in small steps, pumping the event loop, until done() holds (bounded).
    bool advanceUntil(const std::function<bool()>& done, int maxEngineMs = 5000);
    // Moves the engine clock by ms, letting everything that falls due reach the listeners.
    void settle(int ms = 200) {
        (void)advanceUntil([] { return false; }, ms);
    }
    // Lets queued callbacks run without moving the engine clock.
    void pump(int ms = 40);
    // Queues one listener callback in the engine and lets it run.
    void emitEvent(const char* listener, const char* slot, const nlohmann::json& args);

    QString placeCall(const QString& uri, bool video = false);
    QString incomingCall(const QString& from, bool video = false);
    bool farEnd(const QString& callId, const char* action);
    parlokit::Call call(const QString& id) { return container->read(parlokit::callControllerProvider, id); }
    parlokit::SingleCallNotifier& callNotifier(const QString& id) {
        return container->notifier(parlokit::callControllerProvider, id);
    }
    parlokit::AppCallState app() { return container->read(parlokit::appCallStateProvider); }
    // Waits until the call's record is in that state.
    bool waitForState(const QString& id, parlokit::CallState state);

    static nlohmann::json command(const nlohmann::json& c);
    static std::vector<nlohmann::json> entriesOf(const std::string& op);
    static std::vector<nlohmann::json> callbackResults();
    // The result code of the last callback of that slot.
    static int lastResultOf(const std::string& slot);

    QString folder;
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    std::unique_ptr<platform::ProviderContainer> container;
    IdleVideoNotifier video;
    // The video listener startEngine registers (made once the engine client exists).
    std::function<parlokit::VideoNotifier&()> videoListener = [this]() -> parlokit::VideoNotifier& {
        return video;
    };
};

} // namespace statetest
