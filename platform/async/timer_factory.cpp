#include "platform/async/timer_factory.h"

#include "platform/async/cancel_scope.h"

#include <coroutine>

namespace platform {

namespace {

// Resumes the sleeping coroutine from a one-shot; the handle lives in the awaiter, so it
// is dropped (from inside its own callback) as soon as the coroutine moves on. A cancelled
// scope ends the sleep early with CancelledError.
struct SleepAwaiter {
    TimerFactory& factory;
    std::chrono::milliseconds delay;
    std::shared_ptr<CancelScope> scope;
    Timer timer;
    CancelScope::Registration stop;
    bool cancelled = false;

    bool await_ready() const noexcept { return scope && scope->cancelled(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        timer = factory.oneShot(delay, [waiting] { waiting.resume(); });
        if (scope) {
            stop = scope->onCancel([this, waiting] {
                timer.cancel();
                cancelled = true;
                waiting.resume();
            });
        }
    }
    void await_resume() const {
        if (cancelled || (scope && scope->cancelled())) {
            throw CancelledError("sleep ended: its owner is gone");
        }
    }
};

} // namespace

QCoro::Task<void> TimerFactory::sleepFor(std::chrono::milliseconds delay) {
    SleepAwaiter sleeping{*this, delay, CancelScope::current(), Timer{}, {}, false};
    co_await std::move(sleeping);
}

} // namespace platform
