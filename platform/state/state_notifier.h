#pragma once

#include "platform/state/listener_list.h"
#include "platform/state/subscription.h"

#include <concepts>
#include <deque>
#include <exception>
#include <memory>
#include <utility>

namespace platform {

// Holder of one immutable state record. setState() replaces the whole record and, when the
// new record differs (operator== of T; types without one always count as changed), calls
// the listeners synchronously with (previous, next).
//
// Re-entrant publishes: a setState() made while listeners are being called (by a listener
// or anything it calls) stores the new state at once (state() returns it) and queues its
// delivery; the running delivery first reaches all its listeners, then each queued change
// is delivered in publish order. So every listener sees every change exactly once, in
// order, and each (previous, next) pair chains onto the one before.
template <class T> class StateNotifier {
public:
    using State = T;

    explicit StateNotifier(T initial);
    virtual ~StateNotifier();
    StateNotifier(const StateNotifier&) = delete;
    StateNotifier& operator=(const StateNotifier&) = delete;

    const T& state() const noexcept { return _state; }

    // Listeners should not throw; if one does, the others still run and the first
    // exception leaves setState() once delivery has ended.
    Subscription addListener(std::function<void(const T& previous, const T& next)> listener);

    std::size_t listenerCount() const { return _listeners.size(); }

protected:
    void setState(T next);

private:
    T _state;
    detail::ListenerList<T, T> _listeners;
    std::deque<std::pair<T, T>> _pending;
    bool _delivering = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Out of the class body, so that an explicit instantiation declaration of a shared state
// type keeps them (and the queue's code) out of every user.

template <class T> StateNotifier<T>::StateNotifier(T initial) : _state(std::move(initial)) {}

template <class T> StateNotifier<T>::~StateNotifier() {
    *_alive = false;
}

template <class T>
Subscription StateNotifier<T>::addListener(std::function<void(const T& previous, const T& next)> listener) {
    return _listeners.add(std::move(listener));
}

template <class T> void StateNotifier<T>::setState(T next) {
    if constexpr (std::equality_comparable<T>) {
        if (next == _state) {
            return;
        }
    }
    T previous = std::exchange(_state, std::move(next));
    _pending.emplace_back(std::move(previous), _state);
    if (_delivering) {
        return;
    }
    _delivering = true;
    const std::shared_ptr<bool> alive = _alive;
    std::exception_ptr first;
    while (!_pending.empty()) {
        const auto change = std::move(_pending.front());
        _pending.pop_front();
        const std::exception_ptr error = _listeners.callAll(change.first, change.second);
        if (error && !first) {
            first = error;
        }
        if (!*alive) {
            break; // a listener destroyed this notifier: touch no member any more
        }
    }
    if (*alive) {
        _delivering = false;
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

} // namespace platform
