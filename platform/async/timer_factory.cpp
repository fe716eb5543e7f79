#include "platform/async/timer_factory.h"

#include <coroutine>

namespace platform {

namespace {

// Resumes the sleeping coroutine from a one-shot; the handle lives in the awaiter, so it
// is dropped (from inside its own callback) as soon as the coroutine moves on.
struct SleepAwaiter {
    TimerFactory& factory;
    std::chrono::milliseconds delay;
    Timer timer;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        timer = factory.oneShot(delay, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

QCoro::Task<void> TimerFactory::sleepFor(std::chrono::milliseconds delay) {
    co_await SleepAwaiter{*this, delay, Timer{}};
}

} // namespace platform
