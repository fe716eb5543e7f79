#pragma once

#include <QTimer>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

// A completion that code finishes by hand (complete or fail) and any number of
// coroutines await. Waiters resume from the event loop, never inside the call
// that finished it; finishing it a second time does nothing. UI thread only.
class Completer {
public:
    Completer() : _state(std::make_shared<State>()) {}

    bool isCompleted() const { return _state->done; }

    void complete() { finish(nullptr); }
    void completeError(std::exception_ptr error) { finish(std::move(error)); }

    // Completes with the completion, or rethrows its error.
    QCoro::Task<void> future() const {
        const std::shared_ptr<State> state = _state;
        Awaiter waiting{state};
        co_await waiting;
        if (state->error) {
            std::rethrow_exception(state->error);
        }
    }

private:
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) const { state->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    void finish(std::exception_ptr error) {
        if (_state->done) {
            return;
        }
        _state->done = true;
        _state->error = std::move(error);
        for (std::coroutine_handle<> waiter : std::exchange(_state->waiters, {})) {
            QTimer::singleShot(0, [waiter] { waiter.resume(); });
        }
    }

    std::shared_ptr<State> _state;
};

} // namespace platform
