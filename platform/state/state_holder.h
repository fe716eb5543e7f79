#pragma once

#include "platform/state/state_notifier.h"

#include <utility>

namespace platform {

// A settable value: the notifier of a StateProvider, whose state anyone may replace.
template <class T> class StateHolder : public StateNotifier<T> {
public:
    using StateNotifier<T>::StateNotifier;
    using StateNotifier<T>::setState;
    ~StateHolder() override;

    // setState(f(state())).
    template <class F> void update(F&& f) { setState(std::forward<F>(f)(this->state())); }
};

// Out of the class body: a shared state type's holder is compiled once.
template <class T> StateHolder<T>::~StateHolder() = default;

} // namespace platform
