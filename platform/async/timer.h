#pragma once

#include <memory>

namespace platform {

// Handle of a running one-shot or periodic timer made by a TimerFactory. Move-only;
// destroying it cancels the timer, so a timer never outlives its owner. It is safe to
// destroy the handle from inside the timer's own callback.
class Timer {
public:
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual void cancel() = 0;
        virtual bool isActive() const = 0;
    };

    Timer() = default;
    explicit Timer(std::unique_ptr<Backend> backend) : _backend(std::move(backend)) {}
    Timer(Timer&&) noexcept = default;
    Timer& operator=(Timer&& other) noexcept {
        if (this != &other) {
            cancel();
            _backend = std::move(other._backend);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    // Stops the timer; its callback is not called again. Idempotent.
    void cancel() {
        if (auto backend = std::move(_backend)) {
            backend->cancel();
        }
    }

    // True while the timer will still fire (a one-shot that fired is no longer active).
    bool isActive() const { return _backend && _backend->isActive(); }

private:
    std::unique_ptr<Backend> _backend;
};

} // namespace platform
