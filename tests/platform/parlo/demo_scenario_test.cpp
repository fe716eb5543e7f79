/*
 * Plays scripted scenarios against the engine on a manual clock and checks the presence notes,
 * calls and messages that come out. The first test uses a small inline script to pin down the
 * times of repeated presence changes; the second loads the demo file from the source tree and
 * walks through it as a user would. Both sign in first, then act through the helpers, pump
 * simulated time and read the recorded events. The order of steps in the demo test matters,
 * because its later checks count messages gathered earlier.
 */
#include "parlo_test_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace parlotest;
using json = nlohmann::json;

namespace {

void subscribe(EngineClient& engine, const std::string& uri) {
    auto* account = lib().text("talvano");
    auto* buddy = lib().text(uri);
    lib().parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(engine.queue, account,
                                                                                     buddy, 1);
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(buddy);
}

void sendText(EngineClient& engine, const std::string& to, const std::string& body) {
    auto* account = lib().text("talvano");
    auto* dest = lib().text(to);
    // toNative hands over a new native map, which has to be released here like the two text
    // handles.
    auto* content = engine.toNative({{"text/plain", body}});
    lib().parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String(
        engine.queue, account, dest, content);
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(dest);
    lib().parlokit_bindings_MapOf_String_to_String_release_handle(content);
}

// The notes a buddy's notifications carried, in order.
std::vector<std::string> notesOf(const EngineClient& engine, const std::string& buddy) {
    std::vector<std::string> notes;
    for (const auto& e : engine.eventsOf("newBuddyNotification")) {
        // args[1] is compared as it stands, so the buddy must be spelled as in the event:
        // user@host without the "sip:" that message senders carry below.
        if (e.args[1] == buddy) {
            notes.push_back(e.args[3].get<std::string>());
        }
    }
    return notes;
}

std::string demoScenario() {
    std::ifstream file(sourceTreePath("platform/parlo/sip.demo.yaml"));
    std::stringstream content;
    // If the file cannot be opened nothing is copied and the result is an empty string, which the
    // demo test checks for before it starts.
    content << file.rdbuf();
    return content.str();
}

} // namespace

TEST_F(ParloTest, APresenceChangeWithAnIntervalComesAgainAtThatInterval) {
    EngineClient engine(R"(
engine: {manualClock: true, waitTimeoutMs: 10}
presenceChanges:
  - {buddy: "gina@demo.example", afterMs: 1000, everyMs: 500, status: 2, note: "busy"}
  - {buddy: "hank@demo.example", afterMs: 1000, status: 0, note: "Offline"}
)");
    ASSERT_TRUE(engine.started);
    engine.registerAccount();
    subscribe(engine, "gina@demo.example");
    subscribe(engine, "hank@demo.example");
    // (time passed, gina's notes, hank's notes); the first note answers the subscription
    struct Step {
        int64_t until;
        std::size_t gina;
        std::size_t hank;
    };
    // Gina's changes fall at 1000, 1500, 2000 and 2500, so with the first answer she has 5 notes
    // at 2500. Hank has no everyMs, so he stays at 2 after 1000.
    const Step steps[] = {{900, 1, 1}, {1000, 2, 2}, {1400, 2, 2}, {1500, 3, 2}, {2500, 5, 2}};
    int64_t passed = 0;
    for (const auto& step : steps) {
        // The table holds total times, so only the difference is pumped: 900, then 100, 400, 100
        // and 1000. Each is a multiple of the 50 ms step, as pumpFor moves whole steps and would
        // otherwise overshoot.
        engine.pumpFor(step.until - passed, 50);
        passed = step.until;
        EXPECT_EQ(notesOf(engine, "gina@demo.example").size(), step.gina) << "at " << step.until;
        EXPECT_EQ(notesOf(engine, "hank@demo.example").size(), step.hank) << "at " << step.until;
    }
    EXPECT_EQ(notesOf(engine, "gina@demo.example").back(), "busy");
}

TEST_F(ParloTest, TheDemoScenarioRingsAnswersEchoesOneUserAndChangesPresence) {
    const std::string scenario = demoScenario();
    ASSERT_FALSE(scenario.empty());
    // The engine line goes in front of the file's text, so both are read as one YAML document and
    // the demo runs on simulated time.
    EngineClient engine("engine: {manualClock: true, waitTimeoutMs: 10}\n" + scenario);
    ASSERT_TRUE(engine.started);
    // The colleagues act after the sign-in, however long the program ran before it.
    engine.pumpFor(60000, 1000);
    EXPECT_FALSE(engine.seen("incomingAccountMessage")) << "a message before the sign-in would be lost";
    engine.registerAccount();
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
    EXPECT_EQ(engine.eventsOf("registrationStateChanged")[0].args[1], "REGISTERED");

    // A colleague's phone rings, then the call is answered.
    const std::string call = engine.place("sip:102@demo.talvano.test");
    ASSERT_TRUE(engine.pumpUntil([&] {
        auto s = engine.statesOf(call);
        return !s.empty() && s.back() == "CURRENT";
    }));
    // The wait above looks at the latest state, so the whole history is searched for the ringing
    // that came before it.
    const auto states = engine.statesOf(call);
    EXPECT_NE(std::find(states.begin(), states.end(), "RINGING"), states.end());
    EXPECT_TRUE(engine.hangUp(call));

    // Only the echo user writes back.
    for (const char* to : {"echo@demo.talvano.test", "ivanova@demo.talvano.test", "199@demo.talvano.test"}) {
        sendText(engine, to, std::string("hello ") + to);
    }
    engine.pumpFor(1000);
    std::vector<std::string> echoedFrom;
    for (const auto& e : engine.eventsOf("incomingAccountMessage")) {
        echoedFrom.push_back(e.args[1].get<std::string>());
    }
    // Three texts went out and two come back, in sending order; ivanova stays silent here.
    EXPECT_EQ(echoedFrom,
              (std::vector<std::string>{"sip:echo@demo.talvano.test", "sip:199@demo.talvano.test"}));

    // Presence of a colleague changes, and changes back, more than once.
    subscribe(engine, "ivanova@demo.talvano.test");
    engine.pumpFor(200000, 1000);
    const auto notes = notesOf(engine, "ivanova@demo.talvano.test");
    // Five notes are the answer to the subscription plus at least four changes, enough to see the
    // presence go back and forth.
    ASSERT_GE(notes.size(), 5u);
    EXPECT_EQ(notes[0], "Online");
    // Starts at 1 because the first change may repeat the note that answered the subscription.
    // With 5 notes it compares 1 with 2, 2 with 3 and 3 with 4.
    for (std::size_t i = 1; i + 1 < notes.size(); ++i) {
        EXPECT_NE(notes[i], notes[i + 1]) << i;
    }

    // A colleague writes first, a little after the sign-in.
    const auto texts = engine.eventsOf("incomingAccountMessage");
    // The two echoes from above are still recorded, so the colleague's own text is the third, at
    // index 2.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].args[1], "sip:ivanova@demo.talvano.test");
    // rfind with position 0 can match at the very start only, which makes this a test for the
    // prefix.
    EXPECT_EQ(texts[2].args[3]["text/plain"].get<std::string>().rfind("Привет", 0), 0u);
}
