/*
 * Runs binding tests against a simulated engine that is controlled with JSON text. SetUp writes
 * the scenario into a new folder, startEngine opens the binding from that folder, and TearDown
 * checks the handle counts before it takes everything down. The query helpers all go through
 * command(), and the journal it returns is what tests compare to see which engine operations ran.
 */
#include "binding_fixture.h"

#include "parlokit/bindings/library_context.h"

#include "platform/parlo/parlosim.h"

#include "support/test_env.h"

#include <QFile>
#include <QTest>

namespace parlokit {
void AppClientControllerTestAccess::reset() {
    // Empties the slot so that the next test can call init again, which throws while a client is
    // set.
    AppClientController::clientSlot().reset();
}
} // namespace parlokit

namespace parlotest {

const char* const testScenario = R"(
engine:
  manualClock: true
  waitTimeoutMs: 10
  answerDelayMs: 20
  applicationProxy: "relay.demo.example:5061"
  homePath: /tmp/parlo-home
  frameRate: 10
  videoWidth: 64
  videoHeight: 48
registration:
  delayMs: 100
farEnds:
  default: {action: answer, ringAfterMs: 100, answerAfterMs: 300}
)";

void BindingTest::SetUp() {
    parlosim_reset();
    folder = testsupport::freshDir(QStringLiteral("engine"));
    QFile file(folder + QStringLiteral("/sip.yaml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed, and its buffer flushed, when it goes out of scope here, before a test
    // starts the engine from it.
    file.write(testScenario);
}

void BindingTest::TearDown() {
    // Every handle the binding made or was given is gone (the engine object aside).
    auto counts = handleCounts();
    EXPECT_EQ(counts["total"], 0) << counts.dump();
    EXPECT_EQ(counts["misuse"], 0) << counts.dump();
    // Stops every queue, so the wait worker ends.
    parlosim_reset();
    // Comes after the reset, because stopping the queues is what lets the worker end.
    parlokit::LibraryContext::shutdown();
    parlokit::AppClientControllerTestAccess::reset();
}

void BindingTest::startEngine() {
    parlokit::AppClientController::init();
    // A failed assertion leaves this helper but not the calling test, and the listeners are then
    // not loaded.
    ASSERT_TRUE(parlokit::AppClientController::start(folder));
    parlokit::AppClientController::loadNotifiers(call, configuration, presence, video);
}

bool BindingTest::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    // Gives false if the time runs out first, so callers must check the result.
    return QTest::qWaitFor(done, timeoutMs);
}

void BindingTest::emitEvent(const char* listener, const char* slot, const nlohmann::json& args) {
    ASSERT_TRUE(parlosim_emit(listener, slot, args.dump().c_str())) << slot << " " << args.dump();
}

nlohmann::json BindingTest::command(const nlohmann::json& c) {
    char* reply = parlosim_command(c.dump().c_str());
    auto out = nlohmann::json::parse(reply);
    // The reply belongs to the caller; parsing has already copied its contents, so it can be
    // released here.
    parlosim_free(reply);
    return out;
}

nlohmann::json BindingTest::journal() {
    return command({{"cmd", "journal"}})["entries"];
}

std::vector<nlohmann::json> BindingTest::entriesOf(const std::string& op) {
    std::vector<nlohmann::json> out;
    for (const auto& e : journal()) {
        if (e.value("op", "") == op)
            out.push_back(e);
    }
    return out;
}

nlohmann::json BindingTest::lastEntry(const std::string& op) {
    auto all = entriesOf(op);
    // A null value means the operation was not journaled, which tests check with is_null().
    return all.empty() ? nlohmann::json() : all.back();
}

std::vector<nlohmann::json> BindingTest::callbackResults() {
    return command({{"cmd", "callbackResults"}})["results"];
}

nlohmann::json BindingTest::handleCounts() {
    return command({{"cmd", "handles"}});
}

} // namespace parlotest
