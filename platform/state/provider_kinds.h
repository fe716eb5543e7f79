#pragma once

// Internals: how each kind of provider makes the notifier of one build. Not for use
// outside platform/state.

#include "platform/async/cancel_scope.h"
#include "platform/async/spawn.h"
#include "platform/state/async_value.h"
#include "platform/state/element.h"
#include "platform/state/ref.h"
#include "platform/state/state_holder.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace platform::detail {

// Provider (settable = false: read-only, recomputed from what it watches) and StateProvider.
// The kinds' members are defined below, out of the class bodies: an explicit instantiation
// declaration of a shared state type then keeps them out of every user.

// Provider (settable = false: read-only, recomputed from what it watches) and StateProvider.
template <class T, bool settable> struct ValueKind {
    using State = T;
    using Notifier = std::conditional_t<settable, StateHolder<T>, void>;
    using Result = T;

    static Maker<T> maker(std::function<T(Ref&)> factory);
    static std::function<T(Ref&)> valueFactory(T value);
};

template <class T, bool settable> Maker<T> ValueKind<T, settable>::maker(std::function<T(Ref&)> factory) {
    return [factory = std::move(factory)](const std::shared_ptr<Ref>& ref, const T*) {
        return std::shared_ptr<StateNotifier<T>>(std::make_shared<StateHolder<T>>(factory(*ref)));
    };
}

template <class T, bool settable> std::function<T(Ref&)> ValueKind<T, settable>::valueFactory(T value) {
    return [value = std::move(value)](Ref&) { return value; };
}

template <class N, class T> struct NotifierKind {
    static_assert(std::is_base_of_v<StateNotifier<T>, N>, "the notifier must derive from StateNotifier<T>");
    using State = T;
    using Notifier = N;
    using Result = std::unique_ptr<N>;

    static Maker<T> maker(std::function<std::unique_ptr<N>(Ref&)> factory);
};

template <class N, class T> Maker<T> NotifierKind<N, T>::maker(std::function<std::unique_ptr<N>(Ref&)> factory) {
    return [factory = std::move(factory)](const std::shared_ptr<Ref>& ref, const T*) {
        return std::shared_ptr<StateNotifier<T>>(std::shared_ptr<N>(factory(*ref)));
    };
}

template <class T> QCoro::Task<T> readyTask(T value) {
    co_return value;
}

template <class T>
QCoro::Task<void> runFuture(std::shared_ptr<Ref> ref, std::function<QCoro::Task<T>(Ref&)> factory,
                            std::weak_ptr<StateHolder<AsyncValue<T>>> target) {
    // ref and factory live in this frame until the factory's coroutine has ended.
    std::optional<AsyncValue<T>> outcome;
    std::exception_ptr error;
    try {
        outcome.emplace(AsyncValue<T>::data(co_await factory(*ref)));
    } catch (...) {
        error = std::current_exception();
    }
    const auto holder = target.lock();
    if (!holder || ref->disposed()) {
        co_return; // this build was dropped meanwhile
    }
    if (error) {
        const T* kept = holder->state().valueOrNull();
        outcome.emplace(AsyncValue<T>::error(error, kept ? std::optional<T>(*kept) : std::nullopt));
    }
    holder->setState(std::move(*outcome));
}

// FutureProvider: the state is an AsyncValue<T>, loading (with the previous value, on a
// rebuild) until the factory's task ends.
template <class T> struct FutureKind {
    using State = AsyncValue<T>;
    using Notifier = void;
    using Result = QCoro::Task<T>;

    static Maker<AsyncValue<T>> maker(std::function<QCoro::Task<T>(Ref&)> factory);
    static std::function<QCoro::Task<T>(Ref&)> valueFactory(T value);
};

template <class T> Maker<AsyncValue<T>> FutureKind<T>::maker(std::function<QCoro::Task<T>(Ref&)> factory) {
    return [factory = std::move(factory)](const std::shared_ptr<Ref>& ref, const AsyncValue<T>* previous) {
        std::optional<T> kept;
        if (previous && previous->hasValue()) {
            kept = *previous->valueOrNull();
        }
        auto holder = std::make_shared<StateHolder<AsyncValue<T>>>(AsyncValue<T>::loading(std::move(kept)));
        // What the factory starts before it first waits (a sleep, a request) ends
        // with this build instead of outliving its container.
        auto scope = CancelScope::make();
        ref->onDispose([scope] { scope->cancel(); });
        CancelScope::Activation active(scope);
        spawn(runFuture<T>(ref, factory, holder), ref->logger(), QStringLiteral("future provider"));
        return std::shared_ptr<StateNotifier<AsyncValue<T>>>(holder);
    };
}

template <class T> std::function<QCoro::Task<T>(Ref&)> FutureKind<T>::valueFactory(T value) {
    return [value = std::move(value)](Ref&) { return readyTask<T>(value); };
}

// A key as text, for error messages and logs.
template <class K> std::string keyText(const K& key) {
    if constexpr (requires { key.toStdString(); }) {
        return key.toStdString();
    } else if constexpr (std::is_convertible_v<const K&, std::string>) {
        return std::string(key);
    } else if constexpr (std::is_enum_v<K>) {
        return std::to_string(static_cast<long long>(key));
    } else if constexpr (std::is_arithmetic_v<K>) {
        return std::to_string(key);
    } else {
        return "?";
    }
}

} // namespace platform::detail
