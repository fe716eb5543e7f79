/*
 * Pins down the rules of VirtualTimerFactory, whose clock moves only when a test calls advance().
 * One step fires the due timers in time order and sets the clock to each timer's own time on the
 * way, so callbacks and resumed coroutines can record when they ran. The tests compare those
 * records with exact lists. They also cover handles that are dropped or cancelled, callbacks that
 * throw or call back into the factory, and sleepers still waiting when the factory ends.
 */
#include "platform/async/spawn.h"
#include "platform/async/virtual_timer_factory.h"

#include "platform/async/recording_logger.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using asynctest::RecordingLogger;
using platform::Timer;
using platform::VirtualTimerFactory;

namespace {

// The logger comes before the timers that are built on it. Callbacks from record() hold a pointer
// to the fixture, so it must stay in place until they have fired or been dropped.
struct Fixture {
    RecordingLogger log;
    VirtualTimerFactory timers{log};
    std::vector<std::string> fired; // "name@time"

    std::function<void()> record(const std::string& name) {
        // The clock is read when the callback runs, not when it is made, so the entry carries the
        // firing time.
        return [this, name] { fired.push_back(name + "@" + std::to_string(timers.now().count())); };
    }
};

} // namespace

TEST(VirtualTimers, FireInTimeOrderThenCreationOrder) {
    struct Step {
        int ms;
        // A running total over the steps so far, not the number fired by this step alone.
        std::size_t firedAfter; // timers fired once this step is done
    };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> timers; // name, delay ms
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // In the third case the clock goes 9, 9, 10, so a timer due at 10 fires only in the last step.
    // In the last case the step of -5 leaves the clock at 0, so the next step of 1 reaches the
    // timer at 1.
    const std::vector<Case> cases = {
        {"one step past all", {{"c", 30}, {"a", 10}, {"b", 20}}, {{100, 3}}, {"a@10", "b@20", "c@30"}},
        {"equal times keep creation order", {{"x", 5}, {"y", 5}, {"z", 0}}, {{5, 3}}, {"z@0", "x@5", "y@5"}},
        {"nothing before its time", {{"a", 10}}, {{9, 0}, {0, 0}, {1, 1}}, {"a@10"}},
        {"zero delay waits for an advance", {{"now", 0}}, {{0, 1}}, {"now@0"}},
        {"negative step moves nothing", {{"a", 1}}, {{-5, 0}, {1, 1}}, {"a@1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The handles have to be kept: a Timer that is dropped takes its callback with it, and
        // nothing would fire.
        std::vector<Timer> handles;
        for (const auto& [name, delay] : c.timers) {
            handles.push_back(f.timers.oneShot(std::chrono::milliseconds(delay), f.record(name)));
        }
        for (const Step& step : c.steps) {
            f.timers.advance(std::chrono::milliseconds(step.ms));
            EXPECT_EQ(f.fired.size(), step.firedAfter) << "after a step of " << step.ms;
        }
        EXPECT_EQ(f.fired, c.expected);
        // Fired one-shots no longer count as pending, even though their handles are still held.
        EXPECT_EQ(f.timers.pendingTimers(), 0u);
    }
}

TEST(VirtualTimers, TimersMadeByCallbacksFireInTheSameStep) {
    Fixture f;
    // Lives outside the callback, since a handle local to it would be dropped on return and cancel
    // the new timer.
    Timer inner;
    Timer outer = f.timers.oneShot(10ms, [&] {
        f.record("outer")();
        inner = f.timers.oneShot(5ms, f.record("inner")); // due at 15
    });
    Timer late = f.timers.oneShot(12ms, f.record("late"));
    f.timers.advance(20ms);
    // The delay of inner counts from the clock inside the callback, which reads 10 and not the
    // step's end at 20. Being due at 15, it has to be sorted in behind late at 12, which was made
    // earlier.
    EXPECT_EQ(f.fired, (std::vector<std::string>{"outer@10", "late@12", "inner@15"}));
    EXPECT_EQ(f.timers.now(), 20ms);
}

TEST(VirtualTimers, PeriodicFiresEveryIntervalUntilCancelled) {
    Fixture f;
    int ticks = 0;
    // Declared first so that the callback can refer to the handle it cancels.
    Timer periodic;
    periodic = f.timers.periodic(1000ms, [&] {
        ++ticks;
        if (ticks == 3) {
            periodic.cancel(); // from inside its own callback
        }
    });
    // Reaches the ticks at 1000 and 2000 but not the one at 3000.
    f.timers.advance(2500ms);
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(periodic.isActive());
    // Goes on to 12500, with room for many more ticks; the cancel at 3000 must stop them within
    // this same step.
    f.timers.advance(10000ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(periodic.isActive());
}

TEST(VirtualTimers, DroppedOrCancelledHandlesNeverFire) {
    Fixture f;
    std::optional<Timer> dropped = f.timers.oneShot(10ms, f.record("dropped"));
    Timer cancelled = f.timers.oneShot(10ms, f.record("cancelled"));
    Timer replaced = f.timers.oneShot(10ms, f.record("replaced"));
    Timer kept = f.timers.oneShot(10ms, f.record("kept"));
    dropped.reset();
    cancelled.cancel();
    // Assigning to a handle drops the timer it held, so "replaced" never fires. Of all the timers
    // made here only kept and the replacement remain, hence 2 pending.
    replaced = f.timers.oneShot(20ms, f.record("replacement"));
    EXPECT_EQ(f.timers.pendingTimers(), 2u);
    f.timers.advance(30ms);
    EXPECT_EQ(f.fired, (std::vector<std::string>{"kept@10", "replacement@20"}));
    EXPECT_FALSE(kept.isActive());
}

// The exception at 1 ms must not break off the step, or the timer at 2 ms would be lost.
TEST(VirtualTimers, AFailingCallbackIsLoggedAndTheOthersStillFire) {
    Fixture f;
    Timer bad = f.timers.oneShot(1ms, [] { throw std::runtime_error("boom"); });
    Timer good = f.timers.oneShot(2ms, f.record("good"));
    f.timers.advance(5ms);
    EXPECT_EQ(f.fired, std::vector<std::string>{"good@2"});
    EXPECT_EQ(f.log.errors(), QStringList{QStringLiteral("timer callback failed: boom")});
}

// The nested call leaves its refusal in the error log and moves no time: the clock ends at 1 ms,
// not at 101.
TEST(VirtualTimers, AdvanceFromACallbackIsRefused) {
    Fixture f;
    Timer t = f.timers.oneShot(1ms, [&] { f.timers.advance(100ms); });
    f.timers.advance(1ms);
    EXPECT_EQ(f.timers.now(), 1ms);
    ASSERT_EQ(f.log.errors().size(), 1);
    EXPECT_TRUE(f.log.errors().front().contains(QStringLiteral("advance() called from a timer callback")));
}

namespace {

// The name and the list of sleeps are copied into the coroutine frame, but the factory, the output
// and the clock are references and must outlive the sleeps.
QCoro::Task<void> sleeper(platform::TimerFactory& timers, std::vector<std::string>& out, std::string name,
                          std::vector<int> sleeps, const VirtualTimerFactory& clock) {
    for (int ms : sleeps) {
        co_await timers.sleepFor(std::chrono::milliseconds(ms));
        out.push_back(name + "@" + std::to_string(clock.now().count()));
    }
}

} // namespace

TEST(VirtualTimers, SleepForResumesCoroutinesAtTheirTimes) {
    Fixture f;
    platform::spawn(sleeper(f.timers, f.fired, "a", {10, 10, 10}, f.timers), f.log);
    platform::spawn(sleeper(f.timers, f.fired, "b", {15, 0}, f.timers), f.log);
    f.timers.advance(5ms);
    EXPECT_TRUE(f.fired.empty());
    f.timers.advance(100ms);
    // The zero sleep of b is made at 15 and is due at 15, so it ends in the same step, before a
    // resumes at 20.
    EXPECT_EQ(f.fired, (std::vector<std::string>{"a@10", "b@15", "b@15", "a@20", "a@30"}));
    EXPECT_EQ(f.timers.pendingTimers(), 0u);
    EXPECT_TRUE(f.log.lines.empty());
}

TEST(VirtualTimers, ASleeperResumesWithAnErrorWhenItsFactoryEnds) {
    RecordingLogger log;
    // Held by pointer so that the factory can end before the log and the list that its sleepers
    // still write to.
    auto timers = std::make_unique<VirtualTimerFactory>(log);
    std::vector<std::string> seen;
    // Each sleep's outcome: "woke", "gone" (the factory ended) or "refused" (it is ending).
    auto sleepTwice = [](platform::TimerFactory& t, std::vector<std::string>& out, std::string name,
                         std::chrono::milliseconds first) -> QCoro::Task<void> {
        // The second round lets a sleeper that was just told of the factory's end ask it for
        // another sleep, which must be refused.
        for (const auto delay : {first, std::chrono::milliseconds(1)}) {
            try {
                co_await t.sleepFor(delay);
                out.push_back(name + " woke");
            } catch (const platform::TimerFactoryGone&) {
                out.push_back(name + " gone");
            } catch (const std::logic_error&) {
                out.push_back(name + " refused");
            }
        }
    };
    platform::spawn(sleepTwice(*timers, seen, "early", 1000ms), log);
    timers->advance(500ms);
    platform::spawn(sleepTwice(*timers, seen, "late", 1000ms), log);
    int plain = 0;
    Timer pending = timers->oneShot(10ms, [&] { ++plain; });
    // Brings the clock to 1000: early wakes and starts its 1 ms sleep, the plain timer fires at
    // 510, and late, begun at 500, still waits until 1500.
    timers->advance(500ms);
    ASSERT_EQ(seen, (std::vector<std::string>{"early woke"}));

    // Ending the factory resumes both sleepers with an error. This was early's last sleep, so it
    // finishes, while late goes on to its second sleep and is refused.
    timers.reset();
    // In time order: early's second sleep (due at 1001 ms), then late's first.
    EXPECT_EQ(seen, (std::vector<std::string>{"early woke", "early gone", "late gone", "late refused"}));
    EXPECT_EQ(plain, 1);
    pending.cancel(); // a handle that outlives its factory stays harmless
    // The sleepers catch these errors themselves, so nothing is left for spawn to log.
    EXPECT_TRUE(log.lines.empty());
}
