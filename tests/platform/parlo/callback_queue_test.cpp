/*
 * Tests the contract between the thread that waits for callbacks and the one that executes them. A
 * wait answers 1 when callbacks are queued, 2 when it timed out and 0 when the queue is stopped or
 * unknown; execute then runs what is queued, in order. The fixture starts an engine without an
 * account, and emit queues chosen events so that a test decides exactly what is pending. After
 * exit one more execute is needed to drain what was queued before it.
 */
#include "parlo_test_support.h"

#include "platform/parlo/parlo_wait_interrupt.h"

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

using namespace parlotest;
using json = nlohmann::json;

namespace {

// A fatal assertion ends just this helper, not the test that called it, so the slot name is added
// to show which event was refused.
void emit(const std::string& slot, const json& args) {
    ASSERT_TRUE(lib().parlosim_emit("call", slot.c_str(), args.dump().c_str())) << slot;
}

// The results build up over the life of the engine, with the newest at the end.
std::vector<json> results() {
    return lib().command({{"cmd", "callbackResults"}})["results"];
}

} // namespace

class QueueTest : public ParloTest {
protected:
    void SetUp() override {
        ParloTest::SetUp();
        client = std::make_unique<EngineClient>(testScenario);
        ASSERT_TRUE(client->started);
    }
    void TearDown() override {
        // The client goes before the base class tears down, in the reverse order of SetUp.
        client.reset();
        ParloTest::TearDown();
    }
    std::unique_ptr<EngineClient> client;
};

TEST_F(QueueTest, ABurstOfThreeRunsInOneExecuteInQueueOrder) {
    emit("callStateChanged", {"talvano", "1", "RINGING", 180});
    emit("audioMuted", {"1", true});
    emit("conferenceRemoved", {"talvano", "9"});
    EXPECT_TRUE(client->events().empty()); // nothing runs until execute

    // One wait answers for the whole burst: three callbacks are pending, yet a single 1 and a
    // single execute are enough.
    EXPECT_EQ(lib().parlokit_library_wait_for_callbacks(client->queue), 1);
    lib().parlokit_library_execute_callbacks(client->queue);
    auto events = client->events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].slot, "callStateChanged");
    EXPECT_EQ(events[0].args, json({"talvano", "1", "RINGING", 180}));
    EXPECT_EQ(events[1].slot, "audioMuted");
    EXPECT_EQ(events[2].slot, "conferenceRemoved");

    // a wake-up that finds the queue drained runs nothing; the wait times out
    lib().parlokit_library_execute_callbacks(client->queue);
    EXPECT_EQ(client->events().size(), 3u);
    EXPECT_EQ(lib().parlokit_library_wait_for_callbacks(client->queue), 2);
}

TEST_F(QueueTest, ExitStopsTheWaitAndTheLastExecuteDrains) {
    emit("transferFailed", json::array());
    EXPECT_EQ(client->exit(), 0);
    // The stop takes precedence over the pending callback, so the wait gives 0 and not 1. A worker
    // may leave on 0, but the executing thread must still run execute once more.
    EXPECT_EQ(lib().parlokit_library_wait_for_callbacks(client->queue), 0);
    lib().parlokit_library_execute_callbacks(client->queue);
    EXPECT_EQ(client->eventsOf("transferFailed").size(), 1u);
    EXPECT_EQ(lib().parlokit_library_wait_for_callbacks(client->queue), 0);
    // nothing is queued after exit
    lib().parlosim_emit("call", "transferFailed", "[]");
    lib().parlokit_library_execute_callbacks(client->queue);
    EXPECT_EQ(client->eventsOf("transferFailed").size(), 1u);
}

// A worker told to stop must not sit out a long wait: the interruption answers the wait now, once.
TEST_F(QueueTest, AnInterruptedWaitReturnsAsTimedOutAtOnce) {
    // The wait is set to an hour, so a return within seconds can come from nothing but the
    // interruption.
    lib().command({{"cmd", "waitTimeout"}, {"ms", 3600000}});
    auto interrupt = reinterpret_cast<parlo_interrupt_wait_fn>(dlsym(lib().handle, "parlo_interrupt_wait"));
    ASSERT_NE(interrupt, nullptr);
    // -1 is not an answer of the wait, so it marks a wait that has not returned yet.
    std::atomic<int> answer{-1};
    auto started = std::chrono::steady_clock::now();
    std::thread waiter([&] { answer = lib().parlokit_library_wait_for_callbacks(client->queue); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it wait first; also covered when it does not
    interrupt(client->queue);
    waiter.join();
    // An interruption looks like a timeout to the worker, which therefore needs no fourth answer
    // to handle.
    EXPECT_EQ(answer.load(), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // consumed: the next wait waits again, until a callback is queued
    answer = -1;
    std::thread next([&] { answer = lib().parlokit_library_wait_for_callbacks(client->queue); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Had the interruption still been pending, this second wait would have returned 2 by now.
    EXPECT_EQ(answer.load(), -1);
    emit("callStateChanged", {"talvano", "1", "RINGING", 180});
    next.join();
    EXPECT_EQ(answer.load(), 1);
    lib().parlokit_library_execute_callbacks(client->queue);
}

TEST_F(QueueTest, AnUnknownQueueReportsStopped) {
    // Covers a negative id and one that was not handed out. Both answer 0 at once, so a worker
    // with a wrong id stops instead of waiting.
    EXPECT_EQ(lib().parlokit_library_wait_for_callbacks(-1), 0);
    EXPECT_EQ(lib().parlokit_library_wait_for_callbacks(client->queue + 1000), 0);
}

TEST_F(QueueTest, EachCallbackResultIsRecorded) {
    // The hook's return value becomes the callback's result, here 255 for peerHold and 0 for the
    // rest.
    client->hook = [](const Event& e) -> uint8_t { return e.slot == "peerHold" ? 255 : 0; };
    emit("peerHold", {"1", true});
    emit("videoMuted", {"1", false});
    lib().parlosim_emit("configuration", "getHardwareAudioFormat", "[null]");
    lib().parlokit_library_execute_callbacks(client->queue);
    std::vector<std::pair<std::string, int>> seen;
    for (const auto& r : results())
        seen.emplace_back(r["slot"], r["result"]);
    // The hook would give 0 for getHardwareAudioFormat, so the 255 recorded for it does not come
    // from the hook.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"peerHold", 255}, {"videoMuted", 0}, {"getHardwareAudioFormat", 255}}));
}

TEST_F(QueueTest, FaultyTextsFailTheCallbackConversion) {
    for (const char* fault : {"nullText", "invalidUtf8"}) {
        SCOPED_TRACE(fault);
        // Armed for one use, so of the two callbacks queued next the first fails with 255 and the
        // second gives 0.
        lib().parlosim_fault(fault, 1);
        emit("videoSenderNatResolved", {"7"});
        emit("videoSenderNatResolved", {"8"});
        lib().parlokit_library_execute_callbacks(client->queue);
        auto r = results();
        ASSERT_GE(r.size(), 2u);
        // Counted from the end, because in the second round the results of the first are still in
        // the list.
        EXPECT_EQ(r[r.size() - 2]["result"], 255);
        EXPECT_EQ(r[r.size() - 1]["result"], 0);
    }
    // the failed callbacks still released their handles
    EXPECT_EQ(lib().handleCounts()["total"], 0);
}

TEST_F(QueueTest, OperationsWorkInsideACallbackAndTheirEventsWaitForTheNextExecute) {
    client->registerAccount();
    std::atomic<int> depth{0};
    std::string placed;
    client->hook = [&](const Event& e) -> uint8_t {
        // fetch_add returns the value before the addition, so anything but 0 means that another
        // callback is still running.
        EXPECT_EQ(depth.fetch_add(1), 0) << "a callback ran inside another one";
        if (e.slot == "registrationStateChanged")
            placed = client->place("sip:100@demo.example");
        depth.fetch_sub(1);
        return 0;
    };
    ASSERT_TRUE(client->pumpUntil([&] { return !placed.empty(); }));
    // The call was placed from within a callback, and its first state must not be delivered by
    // that same execute.
    EXPECT_TRUE(client->statesOf(placed).empty());
    ASSERT_TRUE(client->pumpUntil([&] { return !client->statesOf(placed).empty(); }));
    EXPECT_EQ(client->statesOf(placed).front(), "CONNECTING");
}

TEST_F(QueueTest, TheInteropInitialisationCanBeMadeToRefuse) {
    lib().parlosim_fault("interopInit", 1);
    // The refusal is used up by this call, so an application can try again and get 1.
    EXPECT_EQ(lib().parlokit_vm_dl_initialize(nullptr), 0);
    EXPECT_EQ(lib().parlokit_vm_dl_initialize(nullptr), 1);
}

// The application's shape: a wait worker thread posts wake-ups, the main thread
// executes. Runs on the real clock.
TEST_F(ParloTest, AWaitWorkerWakesTheThreadThatExecutes) {
    // Sets no manual clock, so the short delays here pass in real time.
    EngineClient engine(R"(
engine: {waitTimeoutMs: 20, answerDelayMs: 5}
registration: {delayMs: 5}
farEnds:
  default: {action: answer, ringAfterMs: 5, answerAfterMs: 5, hangUpAfterMs: 20}
)");
    ASSERT_TRUE(engine.started);
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<int> wakeUps;
    std::thread worker([&] {
        for (;;) {
            uint8_t r = lib().parlokit_library_wait_for_callbacks(engine.queue);
            // A timeout is no news for the executing thread, so the worker goes back to waiting
            // without posting.
            if (r == 2)
                continue;
            {
                std::lock_guard lock(mutex);
                wakeUps.push_back(r);
            }
            posted.notify_one();
            // The 0 is posted before the worker leaves, since the main loop needs that message to
            // know that it may stop.
            if (r == 0)
                return;
        }
    });
    engine.registerAccount();
    std::string id;
    bool stopped = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stopped && std::chrono::steady_clock::now() < deadline) {
        int message;
        {
            std::unique_lock lock(mutex);
            // The predicate covers a notification sent before this wait began. The 100 ms limit
            // brings the loop back to its deadline check when nothing arrives.
            if (!posted.wait_for(lock, std::chrono::milliseconds(100), [&] { return !wakeUps.empty(); }))
                continue;
            message = wakeUps.front();
            wakeUps.pop_front();
        }
        // Runs without the mutex held, so the worker can post further wake-ups while callbacks are
        // being executed.
        lib().parlokit_library_execute_callbacks(engine.queue);
        // The empty id makes sure that the call is placed once, after the registration has been
        // answered.
        if (id.empty() && engine.seen("registrationStateChanged"))
            id = engine.place("sip:100@demo.example");
        auto states = engine.statesOf(id);
        if (!id.empty() && !states.empty() && states.back() == "OVER" && !stopped)
            engine.exit();
        // Set after the execute above, so the message 0 still gets its final drain before the loop
        // ends.
        stopped = message == 0;
    }
    worker.join();
    EXPECT_TRUE(stopped);
    // The full list proves that no state was lost between the two threads or at the exit.
    EXPECT_EQ(engine.statesOf(id),
              (std::vector<std::string>{"CONNECTING", "RINGING", "CURRENT", "HANGUP", "OVER"}));
}
