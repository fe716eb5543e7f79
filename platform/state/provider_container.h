#pragma once

#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"
#include "platform/state/override.h"
#include "platform/state/provider_core.h"
#include "platform/state/provider_ops.h"
#include "platform/state/providers.h"
#include "platform/state/subscription.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace platform {

// The state of the providers for one application instance (window). Everything lives
// here: values, notifiers, listeners, overrides; the descriptors hold none. UI thread only.
// Destroying the container disposes every provider, newest first.
class ProviderContainer {
public:
    // logger and timers must outlive the container; overrides replace factories here only.
    ProviderContainer(Logger& logger, TimerFactory& timers, const std::vector<Override>& overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The current value; the provider is made on first read. A factory's exception leaves
    // nothing stored and reaches the caller; the next read tries again.
    template <class P> typename P::State read(const P& provider) { return provider.resolve(*_core)->state(); }
    template <class F> typename F::State read(const F& family, const typename F::Key& key) {
        return read(family(key));
    }

    // The notifier object of a state or notifier provider (made on first use).
    template <class P> typename P::Notifier& notifier(const P& provider) {
        return detail::notifierOf(*_core, provider);
    }
    template <class F> typename F::Notifier& notifier(const F& family, const typename F::Key& key) {
        return notifier(family(key));
    }

    // Calls callback(previous, next) (or callback(next)) after each change of the value,
    // until the Subscription is dropped. Listeners run in the order they subscribed,
    // before the providers that watch this one are rebuilt. A listener's exception is logged.
    template <class P, class Callback>
    [[nodiscard]] Subscription listen(const P& provider, Callback callback, ListenOptions options = {}) {
        return detail::listenTo(*_core, provider, std::move(callback), options);
    }
    // The same for a selected part of the value: fires only when selector(value) changes.
    template <class P, class Selector, class Callback>
    requires(!std::is_same_v<std::decay_t<Callback>, ListenOptions>) [[nodiscard]] Subscription
        listen(const P& provider, Selector selector, Callback callback, ListenOptions options = {}) {
        return detail::listenTo(*_core, provider, std::move(selector), std::move(callback), options);
    }

    // The data of a future provider once it is not loading; rethrows its error.
    template <class P> QCoro::Task<typename P::State::ValueType> future(const P& provider) {
        return detail::awaitData(provider.resolve(*_core));
    }

    // Drops the provider's value. With listeners or dependents it is made again at once
    // (they hear of the change); otherwise the next read makes it again.
    template <class P> void invalidate(const P& provider) {
        if (const auto element = provider.find(*_core)) {
            _core->invalidate(*element);
        }
    }

    // Whether the provider currently has a value in this container.
    template <class P> bool contains(const P& provider) const {
        const auto element = provider.find(*_core);
        return element && element->built();
    }

    Logger& logger() const { return _core->logger; }
    TimerFactory& timers() const { return _core->timers; }

private:
    std::shared_ptr<detail::ProviderCore> _core;
};

} // namespace platform
