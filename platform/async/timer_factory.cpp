#include "platform/async/timer_factory.h"

#include "platform/async/cancel_scope.h"

#include <coroutine>
#include <memory>

namespace platform {

namespace {

struct Wake {
    std::coroutine_handle<> waiting;
    bool armed = false;   // the factory holds the timer
    bool done = false;    // resumed, or its awaiter went away
    bool dropped = false; // the factory dropped the timer unfired
};

// Owned by the timer's callback: destroyed unfired while armed means the factory dropped it.
struct WakeOnDrop {
    std::shared_ptr<Wake> wake;
    ~WakeOnDrop() {
        if (wake->armed && !wake->done) {
            wake->done = true;
            wake->dropped = true;
            wake->waiting.resume();
        }
    }
};

// Resumes the sleeping coroutine from a one-shot; the handle lives in the awaiter, so it
// is dropped (from inside its own callback) as soon as the coroutine moves on. A cancelled
// scope ends the sleep early with CancelledError; a factory that drops the timer unfired
// ends it with TimerFactoryGone.
struct SleepAwaiter {
    TimerFactory& factory;
    std::chrono::milliseconds delay;
    std::shared_ptr<CancelScope> scope;
    Timer timer;
    CancelScope::Registration stop;
    bool cancelled = false;
    std::shared_ptr<Wake> wake;

    SleepAwaiter(TimerFactory& f, std::chrono::milliseconds d, std::shared_ptr<CancelScope> s)
        : factory(f), delay(d), scope(std::move(s)) {}
    SleepAwaiter(SleepAwaiter&&) = default; // only before it suspends
    ~SleepAwaiter() {
        if (wake) {
            wake->done = true; // a frame destroyed while asleep is never resumed
        }
    }

    bool await_ready() const noexcept { return scope && scope->cancelled(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        wake = std::make_shared<Wake>(Wake{waiting});
        auto guard = std::make_shared<WakeOnDrop>(WakeOnDrop{wake});
        timer = factory.oneShot(delay, [guard] {
            Wake& w = *guard->wake;
            if (!w.done) {
                w.done = true;
                w.waiting.resume();
            }
        });
        wake->armed = true;
        if (scope) {
            stop = scope->onCancel([this] {
                if (wake->done) {
                    return;
                }
                wake->done = true;
                cancelled = true;
                const auto waiting = wake->waiting;
                timer.cancel();
                waiting.resume();
            });
        }
    }
    void await_resume() const {
        if (cancelled || (scope && scope->cancelled())) {
            throw CancelledError("sleep ended: its owner is gone");
        }
        if (wake && wake->dropped) {
            throw TimerFactoryGone("the timer factory ended during sleepFor");
        }
    }
};

} // namespace

QCoro::Task<void> TimerFactory::sleepFor(std::chrono::milliseconds delay) {
    SleepAwaiter sleeping{*this, delay, CancelScope::current()};
    co_await std::move(sleeping);
}

} // namespace platform
