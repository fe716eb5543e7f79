/*
 * Gives the engine tests their common ground: one scenario text, access to the loaded library and
 * two fixtures. ParloTest resets the simulator around each test and leaves starting an engine to
 * the test. SessionTest builds on it with a started client and a registered account. The scenario
 * uses a manual clock, so its delays pass as the client pumps, not in real time.
 */
#pragma once

#include "engine_client.h"
#include "tests/support/source_tree.h"

#include <gtest/gtest.h>

namespace parlotest {

using testsupport::sourceTreePath;

inline ParloLibrary& lib() {
    return ParloLibrary::get();
}

// A manual-clock scenario with short delays and one far end per script.
inline const char* testScenario = R"(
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
  busy: {action: busy}
  silent: {action: noAnswer, noAnswerAfterMs: 1000}
  broken: {action: failure, status: 404}
  refuser: {action: reject}
  short: {action: answer, hangUpAfterMs: 500}
  quiet: {action: answer, echo: false}
buddies:
  "bob@demo.example": {status: 1, note: "Online"}
  "carol@demo.example": {status: 2, note: "busy"}
)";

class ParloTest : public ::testing::Test {
protected:
    void SetUp() override { ParloLibrary::get().parlosim_reset(); }
    void TearDown() override { ParloLibrary::get().parlosim_reset(); }
};

// A started engine with the test scenario and a registered account.
class SessionTest : public ParloTest {
protected:
    void SetUp() override {
        ParloTest::SetUp();
        client = std::make_unique<EngineClient>(testScenario);
        ASSERT_TRUE(client->started);
        client->registerAccount();
        ASSERT_TRUE(client->pumpUntil([&] { return client->seen("registrationStateChanged"); }));
        // Drops the registration's events, so a test's indices and counts start with what it
        // causes itself.
        client->clearEvents();
    }
    void TearDown() override {
        // The client goes before the base class resets the simulator, the reverse of SetUp.
        client.reset();
        ParloTest::TearDown();
    }
    // Places a call to a default far end and waits until it talks.
    std::string talkingCall(const std::string& uri, bool video = false) {
        // Uses EXPECT because ASSERT needs a function returning void; after a failure the id is
        // still returned and the test goes on.
        std::string id = client->place(uri, video);
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(client->pumpUntil([&] {
            auto s = client->statesOf(id);
            return !s.empty() && s.back() == "CURRENT";
        }));
        return id;
    }
    bool ended(const std::string& id) const {
        auto s = client->statesOf(id);
        return !s.empty() && s.back() == "OVER";
    }
    std::unique_ptr<EngineClient> client;
};

} // namespace parlotest
