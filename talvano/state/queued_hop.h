#pragma once

#include <QTimer>

#include <coroutine>

namespace talvano {

// co_await QueuedHop{}: resumes at the next turn of the event loop, after the work
// that is running now (such as the rebuilds a change sets off) has finished.
struct QueuedHop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace talvano
