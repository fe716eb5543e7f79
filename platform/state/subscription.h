#pragma once

#include <functional>
#include <utility>

namespace platform {

// Owner of one listener registration: dropping it (or cancel()) removes the listener.
// Safe to drop at any time, also from inside a notification, including the listener's
// own; safe when the source is already gone. Move-only.
class Subscription {
public:
    Subscription() noexcept = default;
    explicit Subscription(std::function<void()> cancel) noexcept : _cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            _cancel = std::exchange(other._cancel, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() noexcept {
        if (auto cancel = std::exchange(_cancel, nullptr)) {
            try {
                cancel();
            } catch (...) {
                // Removing a listener has nothing to report.
            }
        }
    }

    bool active() const noexcept { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

} // namespace platform
