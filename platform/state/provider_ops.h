/*
 * Turns a provider descriptor into its element inside a container, then reads, listens to, awaits
 * or invalidates that element. The detail functions take the core directly, while the Ref members
 * first obtain it through core(), which throws once the Ref is disposed or the container is gone.
 * What watch() and listen() register is also recorded in the Ref, so that dispose() can undo it
 * when the build is dropped.
 */
#pragma once

// Internals shared by ProviderContainer and Ref. Not for use outside platform/state.

#include "platform/async/spawn.h"
#include "platform/state/async_value.h"
#include "platform/state/element.h"
#include "platform/state/provider_core.h"
#include "platform/state/ref.h"

#include <QCoroTask>
#include <QString>

#include <concepts>
#include <coroutine>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform::detail {

template <class P> typename P::Notifier& notifierOf(ProviderCore& core, const P& provider) {
    static_assert(!std::is_void_v<typename P::Notifier>,
                  "this provider has no notifier: read its value instead");
    // The shared pointer ends with this call, so the returned reference does not keep the element
    // or its notifier alive.
    auto element = provider.resolve(core);
    return static_cast<typename P::Notifier&>(element->notifier());
}

template <class Callback, class V> void callListener(Callback& callback, const V& previous, const V& next) {
    // The two-argument form is tested first, so a callback that accepts both forms receives
    // previous and next.
    if constexpr (std::is_invocable_v<Callback&, const V&, const V&>) {
        callback(previous, next);
    } else {
        static_assert(std::is_invocable_v<Callback&, const V&>,
                      "a listener takes (const V& previous, const V& next) or (const V& next)");
        callback(next);
    }
}

template <class P, class Callback>
Subscription listenTo(ProviderCore& core, const P& provider, Callback callback, ListenOptions options) {
    using S = typename P::State;
    auto element = provider.resolve(core);
    const QString where = QStringLiteral("listener of ") + QString::fromStdString(element->name());
    Logger* logger = &core.logger;
    if (options.fireImmediately) {
        // A copy, so the callback's arguments stay fixed even if it changes the provider's state.
        const S current = element->state();
        guarded(*logger, where, [&] { callListener(callback, current, current); });
    }
    // Registered after the immediate call, so a change published inside that call does not come
    // back to this callback. The lambda holds the text and logger, not the element, which would
    // otherwise own a pointer to itself.
    return element->addListener(
        [callback = std::move(callback), logger, where](const S& previous, const S& next) mutable {
            guarded(*logger, where, [&] { callListener(callback, previous, next); });
        });
}

template <class P, class Selector, class Callback>
Subscription listenTo(ProviderCore& core, const P& provider, Selector selector, Callback callback,
                      ListenOptions options) {
    using S = typename P::State;
    using V = std::decay_t<std::invoke_result_t<Selector&, const S&>>;
    auto element = provider.resolve(core);
    const QString where = QStringLiteral("listener of ") + QString::fromStdString(element->name());
    Logger* logger = &core.logger;
    // The last selected value is the baseline for later comparisons. It is shared, so copies of
    // the listener lambda would still work on one baseline.
    auto last = std::make_shared<V>(std::invoke(selector, element->state()));
    if (options.fireImmediately) {
        const V current = *last;
        guarded(*logger, where, [&] { callListener(callback, current, current); });
    }
    return element->addListener([selector = std::move(selector), callback = std::move(callback), last, logger,
                                 where](const S&, const S& next) mutable {
        guarded(*logger, where, [&] {
            V value = std::invoke(selector, next);
            // If the selector gave 3 and now gives 3 again, the callback is skipped; with 5 it
            // gets (3, 5) and 5 becomes the baseline. A type without == is reported on every
            // change.
            if constexpr (std::equality_comparable<V>) {
                if (value == *last) {
                    return;
                }
            }
            // The baseline moves before the callback runs, so it is already current if the
            // callback throws or causes another change.
            const V previous = std::exchange(*last, value);
            callListener(callback, previous, value);
        });
    });
}

// Suspends until the element's next change or its disposal, whichever comes first.
template <class S> struct NextChange {
    Element<S>& element;
    Subscription change;
    Subscription disposal;

    // A disposed element is not waited on; the awaiting loop goes round and throws instead.
    bool await_ready() const noexcept { return element.disposed(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto resume = [this, waiting] {
            // Both subscriptions are cancelled before resuming, so that a change followed by a
            // disposal cannot resume the same coroutine twice.
            change.cancel();
            disposal.cancel();
            waiting.resume(); // may end the frame this awaiter lives in: nothing after it
        };
        change = element.addListener([resume](const S&, const S&) { resume(); });
        disposal = element.onDisposed(resume);
    }
    void await_resume() const noexcept {}
};

// The element is taken by value so that the coroutine frame owns it across suspensions. Each
// wake-up repeats all checks: loading, loading again, then 7 means two suspensions and a result of
// 7.
template <class T> QCoro::Task<T> awaitData(std::shared_ptr<Element<AsyncValue<T>>> element) {
    while (true) {
        if (element->disposed()) {
            throw ProviderError("provider " + element->name() + " was disposed while awaited");
        }
        element->ensureBuilt();
        // This reference is used only until the next suspension, and each pass fetches it afresh.
        const AsyncValue<T>& current = element->state();
        if (!current.isLoading()) {
            if (current.hasError()) {
                std::rethrow_exception(current.error());
            }
            co_return current.value();
        }
        co_await NextChange<AsyncValue<T>>{*element, Subscription{}, Subscription{}};
    }
}

} // namespace platform::detail

namespace platform {

template <class P> typename P::State Ref::read(const P& provider) {
    return provider.resolve(*core())->state();
}

template <class P> typename P::State Ref::watch(const P& provider) {
    const auto c = core();
    // Checked before resolve(), so a rejected call does not build the other provider.
    if (!_owner->building()) {
        // A dependency taken later would rebuild a notifier in the middle of its work.
        throw ProviderError("watch() outside the factory of " + _owner->name() + ": use read() or listen()");
    }
    auto element = provider.resolve(*c);
    // An element is not made its own dependent. Otherwise the link is stored on both sides, and
    // _watched lets dispose() remove it.
    if (static_cast<detail::ElementBase*>(element.get()) != _owner) {
        element->addDependent(_owner);
        _watched.push_back(element);
    }
    return element->state();
}

template <class P> typename P::Notifier& Ref::notifier(const P& provider) {
    return detail::notifierOf(*core(), provider);
}

template <class P, class Callback>
void Ref::listen(const P& provider, Callback callback, ListenOptions options) {
    _subscriptions.push_back(detail::listenTo(*core(), provider, std::move(callback), options));
}

template <class P, class Selector, class Callback>
requires(!std::is_same_v<std::decay_t<Callback>, ListenOptions>) void Ref::listen(const P& provider,
                                                                                  Selector selector,
                                                                                  Callback callback,
                                                                                  ListenOptions options) {
    _subscriptions.push_back(
        detail::listenTo(*core(), provider, std::move(selector), std::move(callback), options));
}

template <class P> QCoro::Task<typename P::State::ValueType> Ref::future(const P& provider) {
    // Not a coroutine itself: a disposed Ref throws at the call, and the task holds the element
    // rather than the caller's provider reference.
    return detail::awaitData(provider.resolve(*core()));
}

template <class P> void Ref::invalidate(const P& provider) {
    const auto c = core();
    // Uses find() instead of resolve(), so a provider without an element is not created just to be
    // invalidated.
    if (const auto element = provider.find(*c)) {
        c->invalidate(*element);
    }
}

template <class P> bool Ref::contains(const P& provider) {
    const auto element = provider.find(*core());
    return element && element->built();
}

} // namespace platform
