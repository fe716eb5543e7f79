#pragma once

#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace talvano {

// Whether the access token is usable: completed with true or false, failed with the
// error of the refresh that was meant to settle it, or pending while a refresh runs.
// Every request but the refresh itself awaits it. Waiters resume at the next turn
// of the event loop, never inside the code that settles the gate.
class TokenOkGate {
public:
    static std::shared_ptr<TokenOkGate> completed(bool value) {
        auto gate = std::make_shared<TokenOkGate>();
        gate->_value = value;
        return gate;
    }
    static std::shared_ptr<TokenOkGate> pending() { return std::make_shared<TokenOkGate>(); }

    bool isPending() const { return !_value && !_error; }

    void settle(bool value) {
        if (isPending()) {
            _value = value;
            wake();
        }
    }
    void fail(std::exception_ptr error) {
        if (isPending()) {
            _error = std::move(error);
            wake();
        }
    }

    struct Awaiter {
        std::shared_ptr<TokenOkGate> gate;
        bool await_ready() const noexcept { return !gate->isPending(); }
        void await_suspend(std::coroutine_handle<> waiting) { gate->_waiting.push_back(waiting); }
        bool await_resume() const {
            if (gate->_error) {
                std::rethrow_exception(gate->_error);
            }
            return *gate->_value;
        }
    };

    // co_await TokenOkGate::wait(gate): the value, or the refresh's error rethrown.
    static Awaiter wait(std::shared_ptr<TokenOkGate> gate) { return Awaiter{std::move(gate)}; }

private:
    void wake() {
        for (auto waiting : std::exchange(_waiting, {})) {
            QTimer::singleShot(0, [waiting] { waiting.resume(); });
        }
    }

    std::optional<bool> _value;
    std::exception_ptr _error;
    std::vector<std::coroutine_handle<>> _waiting;
};

} // namespace talvano
