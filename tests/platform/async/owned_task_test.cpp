// Coroutines bound to a widget: a widget destroyed while its task awaits is never touched
// again, on the success and on the error path, and the sleep it waits on ends.
#include "owned_page.h"
#include "recording_logger.h"

#include "platform/async/virtual_timer_factory.h"
#include "platform/channels/queued_resume.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using namespace asynctest;
using namespace std::chrono_literals;

namespace {

using Strings = std::vector<std::string>;

// The journal tells the two ways a sleep can end apart: "slept" when the clock reaches 10 s,
// "sleep cancelled" when the wait is ended early.
QCoro::Task<void> sleepProbe(TimerFactory* timers, Journal journal) {
    try {
        auto sleeping = timers->sleepFor(10s);
        co_await std::move(sleeping);
        journal->push_back("slept");
    } catch (const CancelledError&) {
        journal->push_back("sleep cancelled");
        // Rethrown so that whoever awaits the probe sees a cancelled wait; if it were swallowed
        // here, the probe would finish like a completed sleep.
        throw;
    }
}

// The await comes first so that the throw happens in a later pass of the event loop, which leaves
// the caller time to destroy the page in between.
QCoro::Task<void> failLater(Journal journal) {
    co_await queuedResume();
    journal->push_back("inner failed");
    throw std::runtime_error("no answer");
}

QCoro::Task<void> succeedLater(Journal journal) {
    co_await queuedResume();
    journal->push_back("inner done");
}

// Finishes without suspending, so the page's await gets a task that is already complete.
QCoro::Task<void> readyNow(Journal journal) {
    journal->push_back("inner done");
    co_return;
}

// Member order matters: timers is built on log, and destruction runs backwards, so the page ends
// before the journal, the timers and the logger that its task may still use.
struct OwnedFixture {
    RecordingLogger log;
    VirtualTimerFactory timers{log};
    Journal journal = std::make_shared<Strings>();
    // Held by pointer so that a test can end the page in the middle of an await with reset().
    std::unique_ptr<Page> page = std::make_unique<Page>();
};

// Each case parks the page's body in its await, destroys the page, then drives both the event loop
// and the clock so that whatever could still resume does. The proof is in what the journal lacks:
// neither "after" nor "caught" may appear, while "frame gone" shows that the coroutine frame was
// freed and not leaked.
TEST(OwnedTaskTest, WidgetDestroyedWhileItsTaskAwaitsIsNeverTouched) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument because the table is built before the loop makes a
        // fresh fixture for each case.
        std::function<QCoro::Task<void>(OwnedFixture&)> awaited;
        Strings expected;
    };
    const std::vector<Case> cases = {
        {"timer sleep: ends at once, no catch block runs",
         [](OwnedFixture& f) { return sleepProbe(&f.timers, f.journal); },
         {"before", "sleep cancelled", "frame gone"}},
        {"awaited work fails after the widget is gone",
         [](OwnedFixture& f) { return failLater(f.journal); },
         {"before", "inner failed", "frame gone"}},
        {"awaited work succeeds after the widget is gone",
         [](OwnedFixture& f) { return succeedLater(f.journal); },
         {"before", "inner done", "frame gone"}},
    };
    for (const auto& c : cases) {
        OwnedFixture f;
        spawnFor(f.page.get(), f.page->awaitThenShow([&] { return c.awaited(f); }, f.journal), f.log);
        // "before" alone shows that spawnFor ran the body up to its await before returning, and
        // that the awaited work is still pending.
        EXPECT_EQ(*f.journal, Strings{"before"}) << c.name;
        f.page.reset();
        // Queued resumes run here, with the page already gone: this is where failLater and
        // succeedLater write their inner lines.
        testsupport::drainEvents();
        f.timers.advance(20s); // a sleep not ended by the widget's end would resume here
        testsupport::drainEvents();
        EXPECT_EQ(*f.journal, c.expected) << c.name;
        // Neither the cancellation nor a failure that arrives after the owner's end counts as an
        // error to report.
        EXPECT_TRUE(f.log.errors().isEmpty())
            << c.name << ": " << f.log.errors().join(QLatin1Char('\n')).toStdString();
    }
}

// The counterpart with a page that stays alive: the same body must now go on after its await, and
// the window title shows which branch it took. A failure is caught by the body itself, so it
// reaches "caught" and the title "failed".
TEST(OwnedTaskTest, LivingOwnerGetsTheResultOrTheError) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(OwnedFixture&)> awaited;
        Strings expected;
        QString title;
    };
    const std::vector<Case> cases = {
        {"later success",
         [](OwnedFixture& f) { return succeedLater(f.journal); },
         {"before", "inner done", "after", "frame gone"},
         QStringLiteral("done")},
        {"ready at once",
         [](OwnedFixture& f) { return readyNow(f.journal); },
         {"before", "inner done", "after", "frame gone"},
         QStringLiteral("done")},
        {"later failure",
         [](OwnedFixture& f) { return failLater(f.journal); },
         {"before", "inner failed", "caught", "frame gone"},
         QStringLiteral("failed")},
        {"sleep in virtual time",
         [](OwnedFixture& f) { return sleepProbe(&f.timers, f.journal); },
         {"before", "slept", "after", "frame gone"},
         QStringLiteral("done")},
    };
    for (const auto& c : cases) {
        OwnedFixture f;
        spawnFor(f.page.get(), f.page->awaitThenShow([&] { return c.awaited(f); }, f.journal), f.log);
        // The first drain lets the queued cases finish. The sleep case needs the clock to reach
        // its full 10 s, and the second drain delivers whatever that step has queued.
        testsupport::drainEvents();
        f.timers.advance(10s);
        testsupport::drainEvents();
        EXPECT_EQ(*f.journal, c.expected) << c.name;
        EXPECT_EQ(f.page->windowTitle(), c.title) << c.name;
    }
}

// Has no try block, so the exception leaves the body; as it is thrown after a suspension, it can't
// reach the caller of spawnFor as an ordinary exception. Unwinding destroys mark, which writes
// "frame gone".
OwnedTask throwAfterAwait(Journal journal) {
    FrameMark mark{journal};
    co_await queuedResume();
    throw std::runtime_error("layout broke");
}

// Writes as its very first act, so an empty journal proves that the body never started.
OwnedTask recordRun(Journal journal) {
    journal->push_back("ran");
    co_return;
}

TEST(OwnedTaskTest, EscapedExceptionIsLoggedWithItsName) {
    OwnedFixture f;
    spawnFor(f.page.get(), throwAfterAwait(f.journal), f.log, QStringLiteral("saving the contact"));
    testsupport::drainEvents();
    EXPECT_EQ(*f.journal, Strings{"frame gone"});
    // The line is built from the name given to spawnFor, then " failed: ", then the exception's
    // what().
    EXPECT_EQ(f.log.errors(), QStringList{QStringLiteral("saving the contact failed: layout broke")});
}

// Covers two ways for a task not to run: spawned for a null owner, and destroyed without being
// spawned. Creating an OwnedTask alone must not start its body.
TEST(OwnedTaskTest, TaskWithoutALivingOwnerNeverRuns) {
    OwnedFixture f;
    spawnFor(nullptr, recordRun(f.journal), f.log);
    { auto unstarted = recordRun(f.journal); }
    EXPECT_TRUE(f.journal->empty());
    // Each frame holds its own copy of the shared pointer as a parameter, so a count of 1, the
    // fixture's own, means that no frame is left.
    EXPECT_EQ(f.journal.use_count(), 1) << "both frames are freed";
}

TEST(OwnedTaskTest, ScopeIsCurrentOnlyWhileTheBodyRuns) {
    OwnedFixture f;
    auto seen = std::make_shared<std::vector<bool>>();
    // Captures nothing and takes its output as a parameter, which is copied into the coroutine
    // frame and so lasts across the suspension.
    auto body = [](std::shared_ptr<std::vector<bool>> out) -> OwnedTask {
        out->push_back(CancelScope::current() != nullptr);
        co_await queuedResume();
        out->push_back(CancelScope::current() != nullptr);
    };
    spawnFor(f.page.get(), body(seen), f.log);
    // Read while the body is suspended, so it shows that the scope is taken down at the await and
    // not only at the body's end.
    const bool outside = CancelScope::current() != nullptr;
    testsupport::drainEvents();
    EXPECT_FALSE(outside);
    // The second true comes from the resume out of the event loop, where the scope has to be set
    // up again.
    EXPECT_EQ(*seen, (std::vector<bool>{true, true}));
}

// Four callbacks are registered and one is dropped before the cancel. The cancel then runs
// "third", which drops "second", and goes on to "first".
TEST(CancelScopeTest, CallbacksRunOnceNewestFirstAndMayDropEachOther) {
    auto scope = CancelScope::make();
    Strings journal;
    CancelScope::Registration first = scope->onCancel([&] { journal.push_back("first"); });
    CancelScope::Registration second = scope->onCancel([&] { journal.push_back("second"); });
    CancelScope::Registration third = scope->onCancel([&] {
        journal.push_back("third");
        // Assigning over the handle removes its callback while cancel() is still going through
        // them, so "second" must be skipped although it was registered at the start.
        second = CancelScope::Registration{}; // ends the work of another waiter
    });
    {
        auto dropped = scope->onCancel([&] { journal.push_back("dropped"); });
    }
    scope->cancel();
    // The repeated call must add nothing to the journal.
    scope->cancel();
    // The scope is already cancelled, so the callback runs within onCancel itself instead of
    // waiting for a cancel that has passed.
    auto late = scope->onCancel([&] { journal.push_back("late"); });
    EXPECT_TRUE(scope->cancelled());
    EXPECT_EQ(journal, (Strings{"third", "first", "late"}));
}

} // namespace
