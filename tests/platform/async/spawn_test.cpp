/*
 * Checks how failures are reported when no caller is there to receive them: spawn for coroutines
 * that nobody awaits, guarded for plain callables. The helper coroutines sleep on a
 * VirtualTimerFactory, so a test decides with advance() when a spawned task resumes and then looks
 * at the recorded log. A spawned task may outlive the logger it was given, and one test ends the
 * logger in the middle of a wait to cover that.
 */
#include "platform/async/spawn.h"
#include "platform/async/virtual_timer_factory.h"

#include "platform/async/recording_logger.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace std::chrono_literals;
using asynctest::RecordingLogger;
using platform::spawn;

namespace {

// With a delay of 0 the await is skipped, and the exception is thrown before the caller even has
// the task in hand. The reached flag is set just before the throw, so a test can tell a failure
// that was not logged from a task that never resumed.
QCoro::Task<int> failAfter(platform::TimerFactory& timers, std::chrono::milliseconds delay, bool* reached) {
    if (delay > 0ms) {
        co_await timers.sleepFor(delay);
    }
    *reached = true;
    throw std::runtime_error("token refresh refused");
}

QCoro::Task<void> succeedAfter(platform::TimerFactory& timers, std::chrono::milliseconds delay, int* done) {
    co_await timers.sleepFor(delay);
    ++*done;
}

} // namespace

TEST(Spawn, LogsTheExceptionOfATaskNobodyAwaits) {
    struct Case {
        const char* name;
        std::chrono::milliseconds delay; // 0: throws before its first suspension
    };
    for (const Case& c : {Case{"synchronous", 0ms}, Case{"after a sleep", 50ms}}) {
        SCOPED_TRACE(c.name);
        RecordingLogger log;
        platform::VirtualTimerFactory timers(log);
        bool reached = false;
        spawn(failAfter(timers, c.delay, &reached), log, QStringLiteral("refresh"));
        // For the synchronous case this advances by 0 and the task has already failed; for the
        // other it ends the 50 ms sleep.
        timers.advance(c.delay);
        ASSERT_TRUE(reached);
        EXPECT_EQ(log.errors(), QStringList{QStringLiteral("refresh failed: token refresh refused")});
    }
}

TEST(Spawn, ATaskThatFailsAfterItsLoggerIsGoneDoesNotWriteToIt) {
    RecordingLogger timerLog;
    platform::VirtualTimerFactory timers(timerLog);
    bool reached = false;
    // A logger that counts the lines it is handed after its end; its storage outlives it.
    struct Journal {
        bool ended = false;
        int lateLines = 0;
    } journal;
    // Reports to a journal outside itself, since its own members can't be read after its end.
    class EndingLogger final : public platform::Logger {
    public:
        explicit EndingLogger(Journal& journal) : _journal(&journal) {}
        ~EndingLogger() override { _journal->ended = true; }
        using Logger::log;
        void log(platform::LogLevel, const QString&) override { _journal->lateLines += _journal->ended ? 1 : 0; }

    private:
        Journal* _journal;
    };
    // Built in place because a temporary would set ended in its destructor, before the test has
    // begun.
    std::optional<EndingLogger> windowLog(std::in_place, journal);
    spawn(failAfter(timers, 50ms, &reached), *windowLog, QStringLiteral("campaign script"));
    windowLog.reset(); // the window closes while its task waits
    timers.advance(50ms);
    // Without this check, zero late lines could simply mean that the task never got as far as
    // failing.
    ASSERT_TRUE(reached);
    EXPECT_EQ(journal.lateLines, 0);
}

TEST(Spawn, ASuccessfulTaskRunsToItsEndAndLogsNothing) {
    RecordingLogger log;
    platform::VirtualTimerFactory timers(log);
    int done = 0;
    spawn(succeedAfter(timers, 10ms, &done), log);
    spawn(succeedAfter(timers, 20ms, &done), log);
    // At 15 ms only the 10 ms task is done; the next 5 ms bring the clock to 20, when the second
    // one ends.
    timers.advance(15ms);
    EXPECT_EQ(done, 1);
    timers.advance(5ms);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(log.lines.empty());
}

// The return value tells whether the callable finished without an exception. A thrown int has no
// what(), so its line ends in "unknown error".
TEST(Guarded, CatchesAndLogsAnyException) {
    RecordingLogger log;
    EXPECT_TRUE(platform::guarded(log, QStringLiteral("ok"), [] {}));
    EXPECT_FALSE(platform::guarded(log, QStringLiteral("slot"), [] { throw std::logic_error("bad state"); }));
    EXPECT_FALSE(platform::guarded(log, QStringLiteral("callback"), [] { throw 42; }));
    EXPECT_EQ(log.errors(), (QStringList{QStringLiteral("slot failed: bad state"),
                                         QStringLiteral("callback failed: unknown error")}));
}
