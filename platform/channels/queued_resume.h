#pragma once

#include <QTimer>

#include <coroutine>

namespace platform {

// co_await queuedResume() suspends the coroutine and resumes it from the
// current thread's event loop, so whatever follows never runs inside the
// caller's own call.
struct QueuedResume {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

inline QueuedResume queuedResume() {
    return {};
}

} // namespace platform
