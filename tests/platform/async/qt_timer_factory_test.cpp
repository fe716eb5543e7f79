/*
 * Runs QtTimerFactory against the real Qt event loop: one-shot and periodic timers, sleeps, and
 * callbacks that throw. Real timers give no exact schedule, so the tests wait for an outcome
 * through waitUntil and assert on counts, not on times. To show that something does not happen,
 * they start a later marker timer and look at the counts once it has fired.
 */
#include "platform/async/qt_timer_factory.h"

#include "platform/async/recording_logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using asynctest::RecordingLogger;
using platform::QtTimerFactory;
using platform::Timer;

namespace {

// Runs the event loop until done() or a generous bound; never measures time.
template <class F> bool waitUntil(F done) {
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(1);
    }
    // Asked once more, so that a condition met just as the deadline passes still counts as
    // success.
    return done();
}

} // namespace

TEST(QtTimers, OneShotFiresOnceAndCancelledOneNever) {
    RecordingLogger log;
    QtTimerFactory timers(log);
    int fired = 0;
    int cancelledFired = 0;
    Timer once = timers.oneShot(5ms, [&] { ++fired; });
    Timer cancelled = timers.oneShot(1ms, [&] { ++cancelledFired; });
    cancelled.cancel();
    // The event loop has not run yet, so the timer can't have fired.
    EXPECT_TRUE(once.isActive());
    ASSERT_TRUE(waitUntil([&] { return fired == 1; }));
    // Gives a wrong second shot, or the cancelled 1 ms timer, another 20 ms to show itself before
    // the counts are read.
    Timer marker = timers.oneShot(20ms, [] {});
    ASSERT_TRUE(waitUntil([&] { return !marker.isActive(); }));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_FALSE(once.isActive());
}

TEST(QtTimers, PeriodicHandleDroppedInsideItsOwnCallback) {
    RecordingLogger log;
    QtTimerFactory timers(log);
    int ticks = 0;
    // Declared before the timer exists because the callback refers to it; the third tick destroys
    // the handle while its own callback is still running.
    std::optional<Timer> periodic;
    periodic = timers.periodic(1ms, [&] {
        if (++ticks == 3) {
            periodic.reset();
        }
    });
    ASSERT_TRUE(waitUntil([&] { return !periodic.has_value(); }));
    Timer marker = timers.oneShot(20ms, [] {});
    ASSERT_TRUE(waitUntil([&] { return !marker.isActive(); }));
    EXPECT_EQ(ticks, 3);
}

TEST(QtTimers, SleepForCompletesAndCallbackErrorsAreLogged) {
    RecordingLogger log;
    QtTimerFactory timers(log);
    // waitFor spins an event loop until the sleep completes, so a sleep that never ended would
    // hang here.
    QCoro::waitFor(timers.sleepFor(2ms));
    Timer failing = timers.oneShot(0ms, [] { throw std::runtime_error("late reply"); });
    ASSERT_TRUE(waitUntil([&] { return !log.errors().isEmpty(); }));
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("timer callback failed: late reply")});
}
