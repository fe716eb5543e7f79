/*
 * Runs provider tests against a simulated SIP engine whose clock stands still until a helper moves
 * it. SetUp writes the scenario and builds the container, startEngine registers the container's
 * notifiers as the engine's listeners, and startRegistered adds an account on top. Calls go out
 * through the real binding; their effects come back as callbacks that need the Qt event loop, so
 * the waiting helpers alternate engine steps with event-loop time. The container's timers are a
 * third clock that nothing here moves. Checks read the engine's journal and callback results as
 * JSON.
 */
#include "engine_state_fixture.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/models/fixed_account.h"

#include "platform/parlo/parlosim.h"

#include "support/test_env.h"

#include <QFile>
#include <QTest>

namespace parlokit {
void AppClientControllerTestAccess::reset() {
    AppClientController::clientSlot().reset();
}
} // namespace parlokit

namespace statetest {

namespace {

const char* const scenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
  videoWidth: 64
  videoHeight: 48
registration:
  delayMs: 50
farEnds:
  default: {action: answer, ringAfterMs: 100, answerAfterMs: 300}
  "500": {action: busy, ringAfterMs: 100}
  "600": {action: answer, ringAfterMs: 100, answerAfterMs: 300, video: true}
)";

} // namespace

void EngineStateTest::SetUp() {
    parlosim_reset();
    folder = testsupport::freshDir(QStringLiteral("engine"));
    QFile file(folder + QStringLiteral("/sip.yaml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scenario);
    // Closing flushes the text to disk; startEngine later hands this folder to the engine, and a
    // test may append to the file before that.
    file.close();
    container = std::make_unique<platform::ProviderContainer>(log, timers);
}

void EngineStateTest::TearDown() {
    // Every handle made for or given to the state holders is gone (the engine object aside).
    const auto counts = command({{"cmd", "handles"}});
    // The default of -1 makes a reply without the field fail instead of passing as zero.
    EXPECT_EQ(counts.value("total", -1), 0) << counts.dump();
    EXPECT_EQ(counts.value("misuse", -1), 0) << counts.dump();
    parlosim_reset();
    // The engine's listeners are notifiers held by the container, so the library is shut down and
    // the client dropped before the container is destroyed.
    parlokit::LibraryContext::shutdown();
    parlokit::AppClientControllerTestAccess::reset();
    container.reset();
}

void EngineStateTest::startEngine() {
    parlokit::AppClientController::init();
    ASSERT_TRUE(parlokit::AppClientController::start(folder));
    parlokit::AppClientController::loadNotifiers(container->notifier(parlokit::appCallStateProvider),
                                                 container->notifier(parlokit::appConfStateProvider),
                                                 container->notifier(parlokit::appPresenceStateProvider),
                                                 videoListener());
}

void EngineStateTest::startRegistered() {
    startEngine();
    auto& conf = container->notifier(parlokit::appConfStateProvider);
    parlokit::StringMap details =
        parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    details[QStringLiteral("Account.username")] = QStringLiteral("100");
    details[QStringLiteral("Account.hostname")] = QStringLiteral("demo.example");
    details[QStringLiteral("Account.password")] = QStringLiteral("pw-not-shown");
    conf.addAccount(details);
    parlokit::ConfigurationController::sendRegister(parlokit::fixedAccountId(), true);
    ASSERT_TRUE(advanceUntil([&] {
        return container->read(parlokit::sipAccountControllerProvider, parlokit::fixedAccountId()).state ==
               QLatin1String("REGISTERED");
    }));
}

// Checks done() before each step, so a condition that already holds moves no time. Each round
// gives 20 ms to the engine and up to 20 ms of real time to queued callbacks. The bound is
// inclusive: with 200 the rounds start at 0, 20, ... 200, which makes 11 rounds and 220 engine ms.
bool EngineStateTest::advanceUntil(const std::function<bool()>& done, int maxEngineMs) {
    for (int elapsed = 0; elapsed <= maxEngineMs; elapsed += 20) {
        if (done())
            return true;
        parlosim_advance(20);
        if (QTest::qWaitFor(done, 20))
            return true;
    }
    return done();
}

void EngineStateTest::pump(int ms) {
    QTest::qWait(ms);
}

void EngineStateTest::emitEvent(const char* listener, const char* slot, const nlohmann::json& args) {
    // A callback of the same slot may have run earlier in the test, so a new run is recognised by
    // a higher count, not by its mere presence.
    const auto count = [slot] {
        std::size_t n = 0;
        const auto results = callbackResults();
        for (const auto& r : results)
            n += r.value("slot", std::string()) == slot ? 1 : 0;
        return n;
    };
    const std::size_t before = count();
    ASSERT_TRUE(parlosim_emit(listener, slot, args.dump().c_str())) << slot;
    ASSERT_TRUE(QTest::qWaitFor([&] { return count() > before; }, 5000)) << slot;
}

QString EngineStateTest::placeCall(const QString& uri, bool withVideo) {
    return parlokit::CallController::placeCallWithMedia(parlokit::fixedAccountId(), uri,
                                                        parlokit::MediaListEntries::standard(withVideo));
}

QString EngineStateTest::incomingCall(const QString& from, bool withVideo) {
    const auto reply = command({{"cmd", "incomingCall"}, {"from", from.toStdString()}, {"video", withVideo}});
    return QString::fromStdString(reply.value("callId", std::string()));
}

bool EngineStateTest::farEnd(const QString& callId, const char* action) {
    return parlosim_far_end(callId.toUtf8().constData(), action) != 0;
}

bool EngineStateTest::waitForState(const QString& id, parlokit::CallState state) {
    return advanceUntil([&] {
        // The record is looked for first, so an id the container does not hold yet counts as not
        // there instead of being read.
        return container->contains(parlokit::callControllerProvider(id)) && call(id).callState == state;
    });
}

nlohmann::json EngineStateTest::command(const nlohmann::json& c) {
    char* reply = parlosim_command(c.dump().c_str());
    auto out = nlohmann::json::parse(reply);
    // The reply buffer has to be handed back to the engine; parse has built its own copy by now,
    // so out stays valid.
    parlosim_free(reply);
    return out;
}

std::vector<nlohmann::json> EngineStateTest::entriesOf(const std::string& op) {
    std::vector<nlohmann::json> out;
    const nlohmann::json journal = command({{"cmd", "journal"}});
    for (const auto& e : journal["entries"]) {
        if (e.value("op", std::string()) == op)
            out.push_back(e);
    }
    return out;
}

std::vector<nlohmann::json> EngineStateTest::callbackResults() {
    return command({{"cmd", "callbackResults"}})["results"];
}

// There is no early exit, so a later entry overwrites an earlier one. The result is -1 while the
// slot has not run, which makes a wait for 0 hold until it has.
int EngineStateTest::lastResultOf(const std::string& slot) {
    int result = -1;
    const auto results = callbackResults();
    for (const auto& r : results) {
        if (r.value("slot", std::string()) == slot)
            result = r.value("result", -1);
    }
    return result;
}

} // namespace statetest
