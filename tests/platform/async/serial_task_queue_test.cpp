// One task at a time, a fixed pause after each, failures logged, waiting tasks dropped
// with the queue; in virtual time.
#include "recording_logger.h"

#include "platform/async/serial_task_queue.h"
#include "platform/async/virtual_timer_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

using Journal = std::shared_ptr<std::vector<std::string>>;

// Takes 1000 ms of virtual time. A failing step leaves its "start" line without an "end", and its
// exception goes to the queue that runs it.
QCoro::Task<void> step(TimerFactory* timers, Journal journal, std::string name, bool fail) {
    journal->push_back(name + " start");
    auto working = timers->sleepFor(1000ms);
    co_await std::move(working);
    if (fail) {
        throw std::runtime_error(name + " broke");
    }
    journal->push_back(name + " end");
}

// The queue is declared last and so destroyed first, while the timers and the logger it was given
// still exist.
struct QueueFixture {
    asynctest::RecordingLogger log;
    VirtualTimerFactory timers{log};
    Journal journal = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<SerialTaskQueue> queue = std::make_unique<SerialTaskQueue>(timers, log, 500ms);

    void add(const std::string& name, bool fail = false) {
        // The callable only starts step, which copies the journal and the name into its own frame,
        // so a started task needs neither this callable nor the queue's copy of it.
        queue->add([this, name, fail] { return step(&timers, journal, name, fail); });
    }
};

// The timeline in ms: a runs 0 to 1000, b 1500 to 2500, c 3000 to 4000, each followed by a 500 ms
// pause, so the queue is idle at 4500.
TEST(SerialTaskQueueTest, NextTaskStartsOnlyAfterThePauseThatFollowsThePrevious) {
    QueueFixture f;
    f.add("a");
    f.add("b", true);
    f.add("c");
    using J = std::vector<std::string>;
    EXPECT_EQ(*f.journal, J{"a start"});
    // Task a has already started, so only b and c count as waiting.
    EXPECT_EQ(f.queue->waiting(), 2u);
    f.timers.advance(1000ms);
    EXPECT_EQ(*f.journal, (J{"a start", "a end"}));
    f.timers.advance(499ms);
    EXPECT_EQ(f.journal->size(), 2u) << "still in the pause";
    f.timers.advance(1ms);
    EXPECT_EQ(f.journal->back(), "b start");
    f.timers.advance(1500ms); // b fails; the pause follows a failure too
    EXPECT_EQ(*f.journal, (J{"a start", "a end", "b start", "c start"}));
    EXPECT_EQ(f.log.errors(), QStringList{QStringLiteral("queued task failed: b broke")});
    f.timers.advance(1000ms);
    EXPECT_TRUE(f.queue->busy()) << "the pause after the last task";
    f.timers.advance(500ms);
    EXPECT_FALSE(f.queue->busy());
    f.add("d");
    EXPECT_EQ(f.journal->back(), "d start") << "an idle queue starts at once";
    f.timers.advance(1500ms); // lets d and its pause end before the timers go
    EXPECT_FALSE(f.queue->busy());
}

// The queue ends while a sleeps: a still runs to its end, but b, which would have started at 1500
// ms, is dropped. Advancing by 5000 ms goes well past that moment.
TEST(SerialTaskQueueTest, DroppedQueueStartsNothingMore) {
    QueueFixture f;
    f.add("a");
    f.add("b");
    f.queue.reset();
    f.timers.advance(5000ms);
    EXPECT_EQ(*f.journal, (std::vector<std::string>{"a start", "a end"}));
}

} // namespace
