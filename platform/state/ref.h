#pragma once

#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"
#include "platform/state/provider_core.h"
#include "platform/state/subscription.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ListenOptions {
    // Call the callback at once with the current value (as both previous and next).
    bool fireImmediately = false;
};

// What a provider's factory (and the notifier it makes) uses to reach its container:
// read and watch other providers, listen to them, await future providers, register
// clean-up, get the container's timers and log. One Ref per build of a provider; it is
// disposed when that build is dropped (rebuild, invalidation, auto-dispose, container
// end), after which its operations throw ProviderError. A notifier may keep its Ref&
// for its whole life.
class Ref {
public:
    Ref(std::weak_ptr<detail::ProviderCore> core, detail::ElementBase* owner);
    ~Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // The provider's current value, without depending on it.
    template <class P> typename P::State read(const P& provider);
    template <class F> typename F::State read(const F& family, const typename F::Key& key) {
        return read(family(key));
    }

    // The current value; a later change of it rebuilds this provider. Only while the factory
    // runs (a future provider's coroutine: before its first suspension).
    template <class P> typename P::State watch(const P& provider);
    template <class F> typename F::State watch(const F& family, const typename F::Key& key) {
        return watch(family(key));
    }

    // The notifier object of a state or notifier provider.
    template <class P> typename P::Notifier& notifier(const P& provider);
    template <class F> typename F::Notifier& notifier(const F& family, const typename F::Key& key) {
        return notifier(family(key));
    }

    // Listens until this Ref is disposed; same callbacks as ProviderContainer::listen.
    template <class P, class Callback>
    void listen(const P& provider, Callback callback, ListenOptions options = {});
    template <class P, class Selector, class Callback>
    requires(!std::is_same_v<std::decay_t<Callback>, ListenOptions>) void listen(const P& provider,
                                                                                 Selector selector,
                                                                                 Callback callback,
                                                                                 ListenOptions options = {});

    // The data of a future provider once it is not loading; rethrows its error.
    template <class P> QCoro::Task<typename P::State::ValueType> future(const P& provider);

    template <class P> void invalidate(const P& provider);
    // Whether the provider currently has a value in this container.
    template <class P> bool contains(const P& provider);

    // Called when this build is dropped, before the notifier is destroyed.
    void onDispose(std::function<void()> callback);

    TimerFactory& timers() const;
    Logger& logger() const;
    bool disposed() const noexcept { return _disposed; }

    // By the owning element only.
    void dispose();

private:
    std::shared_ptr<detail::ProviderCore> core() const;

    std::weak_ptr<detail::ProviderCore> _core;
    detail::ElementBase* _owner;
    bool _disposed = false;
    std::vector<std::weak_ptr<detail::ElementBase>> _watched;
    std::vector<Subscription> _subscriptions;
    std::vector<std::function<void()>> _onDispose;
};

} // namespace platform
