/*
 * Sends events through the simulated engine and checks what the listener proxies do with them:
 * which listener method runs, with which arguments, and which result goes back to the engine. The
 * event tests start the engine, queue events with emitEvent, pump until the recorder holds the
 * expected number of calls and then read the outcome from callbackResults. For the test over all
 * slots, the arguments are generated at compile time from each slot's function pointer type, so
 * the samples follow the slot signatures. The last test looks only at the tokens and queue id the
 * proxies are registered with.
 */
#include "binding_fixture.h"

#include "parlokit/bindings/client.h"
#include "parlokit/bindings/library_context.h"

#include "platform/parlo/parlo_abi.h"
#include "platform/parlo/parlosim.h"

#include <type_traits>

using namespace parlokit;
using namespace parlotest;
using json = nlohmann::json;

namespace {

// A sample value of each native argument kind; non-ASCII texts throughout.
json sample(std::type_identity<parlo_string*>, int i) {
    // The position is part of the text, so two swapped string arguments of one slot would not
    // compare equal.
    return "тек" + std::to_string(i) + "-ü";
}
json sample(std::type_identity<int32_t>, int i) {
    // Position 2 gives 11 and position 3 gives 18, so neighbouring integers differ as well.
    return -3 + 7 * i;
}
json sample(std::type_identity<uint8_t>, int i) {
    // The byte stands for a boolean: true at even positions, false at odd ones.
    return i % 2 == 0;
}
json sample(std::type_identity<double>, int i) {
    return 12.5 + i;
}
json sample(std::type_identity<float>, int) {
    // 0.25 is exact in binary, so widening the float to double loses nothing and the comparison
    // can be exact.
    return 0.25;
}
json sample(std::type_identity<parlo_MapOf_String_to_String*>, int i) {
    return {{"text/plain", "тело ✓"}, {"k", std::to_string(i)}};
}
json sample(std::type_identity<parlo_ListOf_bindingsMapOf_String_to_String*>, int i) {
    return json::array(
        {json{{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"}, {"LABEL", "audio_0"}},
         json{{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"}, {"SOURCE", "camera://кам" + std::to_string(i)}}});
}
json sample(std::type_identity<parlo_MapOf_String_to_Int*>, int i) {
    return {{"jitter", i}, {"loss", -1}};
}
json sample(std::type_identity<parlo_ListOf_String*>, int i) {
    return json::array({"a", "ü" + std::to_string(i)});
}
json sample(std::type_identity<void**>, int) {
    // An out pointer has no JSON form. Null only holds its place in the argument list, and the
    // slot test leaves this slot's arguments uncompared.
    return nullptr;
}

// Left undefined on purpose of the match below: a slot whose function type has another shape fails
// to compile instead of getting wrong samples.
template <class Fn> struct Samples;
// The leading void* is matched apart from A, so it gets no sample. A slot taking a string and a
// byte gives ["тек0-ü", false].
template <class... A> struct Samples<uint8_t (*)(void*, A...)> {
    static json make() {
        // The comma fold runs left to right, so i++ hands out the argument positions in order.
        int i = 0;
        // Starting from an array makes a slot without arguments give [] rather than null.
        json out = json::array();
        (out.push_back(sample(std::type_identity<A>{}, i++)), ...);
        return out;
    }
};

struct SlotCase {
    const char* listener;
    int slot;
    const char* method;
    json args;
};

// One macro per listener, because the listener name emitEvent expects is not part of the slot
// entry. The argument types come from the pasted function type, so PARAMS is ignored. The trailing
// comma lets the expansions follow each other inside one braced list.
#define PARLOTEST_CALL(IFACE, N, NAME, PARAMS)                                                               \
    SlotCase{"call", N, #NAME, Samples<parlo_##IFACE##_##NAME##_fn>::make()},
#define PARLOTEST_CONF(IFACE, N, NAME, PARAMS)                                                               \
    SlotCase{"configuration", N, #NAME, Samples<parlo_##IFACE##_##NAME##_fn>::make()},
#define PARLOTEST_PRES(IFACE, N, NAME, PARAMS)                                                               \
    SlotCase{"presence", N, #NAME, Samples<parlo_##IFACE##_##NAME##_fn>::make()},
#define PARLOTEST_VIDEO(IFACE, N, NAME, PARAMS)                                                              \
    SlotCase{"video", N, #NAME, Samples<parlo_##IFACE##_##NAME##_fn>::make()},

std::vector<SlotCase> everySlot() {
    // The order here is the order of emission, and later the order in which recorded events and
    // results are matched.
    return {PARLO_CallNotifier_SLOTS(PARLOTEST_CALL) PARLO_ConfigurationNotifier_SLOTS(PARLOTEST_CONF)
                PARLO_PresenceNotifier_SLOTS(PARLOTEST_PRES) PARLO_VideoNotifier_SLOTS(PARLOTEST_VIDEO)};
}

} // namespace

using ListenerProxyTest = BindingTest;

TEST_F(ListenerProxyTest, EverySlotReachesItsMethodWithConvertedArguments) {
    startEngine();
    const auto cases = everySlot();
    // Pins the 51 slots, so adding or dropping one in a slot list has to be acknowledged here.
    ASSERT_EQ(cases.size(), 26u + 17u + 3u + 5u);
    for (const SlotCase& c : cases)
        emitEvent(c.listener, c.method, c.args);
    ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() == cases.size(); }));

    auto results = callbackResults();
    // The loop below indexes results by case, so a count that differs must end the test first.
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SlotCase& c = cases[i];
        SCOPED_TRACE(std::string(c.listener) + "." + c.method);
        EXPECT_EQ(recorder.events[i].method, c.method);
        // This listener method records its call and then throws, and its recorded argument is not
        // the sample. It is therefore the one slot with result 255 and no argument check.
        const bool outSlot = std::string(c.method) == "getHardwareAudioFormat";
        if (!outSlot) {
            EXPECT_EQ(recorder.events[i].args, c.args);
        }
        // Every method the application leaves empty still reports success; the
        // hardware audio format is never supplied.
        EXPECT_EQ(results[i]["slot"], c.method);
        EXPECT_EQ(results[i]["result"], outSlot ? 255 : 0);
    }
}

TEST_F(ListenerProxyTest, AFailingListenerGets255AndTheNextEventIsDeliveredAsUsual) {
    startEngine();
    // The recorder stores an event before it throws, so the failing call still counts towards the
    // two awaited below.
    recorder.throwOn = {"peerHold"};
    testing::internal::CaptureStdout();
    emitEvent("call", "peerHold", {"1", true});
    emitEvent("call", "videoMuted", {"1", false});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() == 2; }));
    const std::string out = testing::internal::GetCapturedStdout();
    auto results = callbackResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["result"], 255);
    EXPECT_EQ(results[1]["result"], 0);
    EXPECT_NE(out.find("callbackdbgr CallNotifier.peerHold failed"), std::string::npos) << out;
    // The listener's own message may carry user data; it is not written out.
    EXPECT_EQ(out.find("private detail"), std::string::npos) << out;
}

TEST_F(ListenerProxyTest, ABrokenArgumentFailsTheCallbackWithoutCallingTheListener) {
    startEngine();
    for (const char* fault : {"nullText", "invalidUtf8"}) {
        SCOPED_TRACE(fault);
        // Both rounds share one recorder, and the wait below counts from zero.
        recorder.events.clear();
        parlosim_fault(fault, 1);
        emitEvent("call", "incomingMessage", {"talvano", "7", "from", {{"text/plain", "secret body"}}});
        emitEvent("call", "videoSenderNatResolved", {"8"});
        // Two events are queued but only one is awaited: the one with the broken argument must not
        // reach the recorder.
        ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() == 1; }));
        EXPECT_EQ(recorder.events[0].method, "videoSenderNatResolved");
        auto results = callbackResults();
        ASSERT_GE(results.size(), 2u);
        // Counted from the end, so results of the earlier round cannot shift the two that belong
        // to this one.
        EXPECT_EQ(results[results.size() - 2]["result"], 255);
        EXPECT_EQ(results.back()["result"], 0);
    }
}

TEST_F(ListenerProxyTest, AListenerThatIsGoneIsNeverCalled) {
    startEngine();
    Recorder other;
    auto gone = std::make_unique<RecordingCallNotifier>(other);
    AppClientController::client().loadSignals(*gone, configuration, presence, video);
    // The listener is destroyed while its proxy is still registered, and before any event for it
    // is queued.
    gone.reset();
    emitEvent("call", "transferSucceeded", json::array());
    emitEvent("configuration", "historyChanged", json::array());
    // The second event goes to a listener that still exists. Its arrival shows that the pump went
    // on past the first one.
    ASSERT_TRUE(pumpUntil([&] { return recorder.events.size() == 1; }));
    auto results = callbackResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["result"], 255);
    EXPECT_TRUE(other.events.empty());
}

TEST_F(ListenerProxyTest, ProxiesCarryTheListenersTokensAndTheQueueId) {
    startEngine();
    AppClientController::client().loadSignals(call, configuration, presence, video);
    auto loads = entriesOf("Client.loadSignals");
    // One load comes from startEngine, the other from the call above.
    ASSERT_EQ(loads.size(), 2u);
    // A second proxy for the same listener passes the same token.
    EXPECT_EQ(loads[0]["args"]["listeners"], loads[1]["args"]["listeners"]);
    std::set<uint64_t> tokens;
    for (const auto& l : loads[0]["args"]["listeners"]) {
        tokens.insert(l["token"].get<uint64_t>());
        EXPECT_EQ(l["queue"], LibraryContext::isolateId());
    }
    // A set drops duplicates, so four entries mean that the four listeners have different tokens.
    EXPECT_EQ(tokens.size(), 4u);
}
