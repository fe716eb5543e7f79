/*
 * Carries one provider's state through building, change, rebuilding and disposal. ensureBuilt and
 * rebuild both retire the old build and call build, which runs the maker and subscribes to the new
 * notifier; changed then tells the listeners and, through the core, the dependents. _notifier is
 * set only after a successful build, while _lost keeps the last state after a failed one, so that
 * a later success can be compared with it and announced.
 */
#pragma once

// Member definitions of detail::Element. Not for use outside platform/state.

#include "platform/async/cancel_scope.h"
#include "platform/async/spawn.h"
#include "platform/state/element.h"
#include "platform/state/provider_core.h"
#include "platform/state/ref.h"

#include <QList>
#include <QString>

#include <concepts>
#include <optional>

namespace platform::detail {

template <class S>
Element<S>::Element(std::weak_ptr<ProviderCore> core, std::string name, bool autoDispose, Maker<S> maker)
    : ElementBase(std::move(core), std::move(name), autoDispose), _maker(std::move(maker)) {}

template <class S> bool Element<S>::built() const {
    return static_cast<bool>(_notifier);
}

template <class S> std::size_t Element<S>::listenerCount() const {
    return _listeners.size();
}

// The maker comes without its type: it must point to a Maker of this same S, and the element keeps
// its own copy.
template <class S>
std::shared_ptr<ElementBase> makeElement(std::weak_ptr<ProviderCore> core, const std::string& name,
                                         bool autoDispose, const void* maker) {
    return std::make_shared<Element<S>>(std::move(core), name, autoDispose,
                                        *static_cast<const Maker<S>*>(maker));
}

template <class S> Element<S>::~Element() {
    // Not dispose, which calls shared_from_this and would throw in a destructor.
    retire(false);
}

template <class S> void Element<S>::ensureBuilt() {
    // A read that arrives while the maker runs means the provider depends on itself, directly or
    // through others.
    if (_building) {
        if (const auto core = _core.lock()) {
            core->throwCircular(*this);
        }
        throw CircularDependencyError("circular dependency between providers: " + _name + " -> " + _name);
    }
    if (_disposed) {
        throw ProviderError("provider " + _name + " used after it was disposed");
    }
    if (_notifier) {
        return;
    }
    // A retry after a failed build: listeners and dependents hear of the recovery.
    std::optional<S> lost = std::move(_lost);
    // A moved-from optional still counts as holding a value, so it has to be emptied explicitly.
    _lost.reset();
    // A failed build leaves its _ref behind; its clean-up runs here, before the next attempt.
    retire(false);
    try {
        build(lost ? &*lost : nullptr);
    } catch (...) {
        _lost = std::move(lost);
        throw;
    }
    // Empty on a first build, which therefore announces nothing.
    if (lost) {
        notifyIfChanged(*lost);
    }
}

template <class S> void Element<S>::build(const S* previous) {
    const auto core = _core.lock();
    if (!core) {
        throw ProviderError("provider " + _name + " used after its container was disposed");
    }
    // Each beginBuild is matched by an endBuild, on the failure path as well.
    core->beginBuild(*this);
    _building = true;
    auto ref = std::make_shared<Ref>(_core, this);
    std::shared_ptr<StateNotifier<S>> made;
    try {
        // A build's work is its own: it must not join the cancel scope of whatever read it.
        CancelScope::Activation unscoped(nullptr);
        made = _maker(ref, previous);
        if (!made) {
            throw ProviderError("the factory of provider " + _name + " made no notifier");
        }
    } catch (...) {
        _building = false;
        core->endBuild(*this);
        // Kept until the next retire: what the failed build watched can still trigger a retry,
        // and its clean-up runs then.
        _ref = std::move(ref);
        throw;
    }
    _building = false;
    core->endBuild(*this);
    _ref = std::move(ref);
    _notifier = std::move(made);
    _notifierSubscription =
        _notifier->addListener([this](const S& before, const S& after) { changed(before, after); });
    // Given at the first successful build and kept across rebuilds; 0 means none yet.
    if (_sequence == 0) {
        _sequence = core->nextSequence();
    }
}

template <class S> void Element<S>::changed(const S& previous, const S& next) {
    // A listener may drop the last outside reference to this element, which is still needed for
    // the dependents afterwards.
    const auto keep = shared_from_this();
    const auto core = _core.lock();
    // Listeners first, then the providers that watch this one.
    const auto error = _listeners.callAll(previous, next);
    if (!core) {
        return;
    }
    // A failing listener is only logged, and the dependents are rebuilt all the same.
    if (error) {
        logFailure(core->logger, QStringLiteral("listener of ") + QString::fromStdString(_name), error);
    }
    core->rebuildDependents(*this);
}

template <class S> void Element<S>::retire(bool deferRelease) {
    // Cancelled first, so nothing the old notifier publishes during the clean-up reaches changed.
    // Moving both members out then makes the element count as unbuilt before the clean-up runs.
    _notifierSubscription.cancel();
    auto ref = std::move(_ref);
    auto notifier = std::move(_notifier);
    if (ref) {
        ref->dispose();
    }
    if (deferRelease && notifier) {
        if (const auto core = _core.lock()) {
            struct Retired {
                std::shared_ptr<Ref> ref;
                // Members are destroyed in reverse order, so the notifier goes before the Ref it
                // was made with, as in the two resets below.
                std::shared_ptr<StateNotifier<S>> notifier; // destroyed first
            };
            core->releaseLater(std::make_shared<Retired>(Retired{std::move(ref), std::move(notifier)}));
        }
    }
    notifier.reset();
    ref.reset();
}

template <class S> void Element<S>::rebuild() {
    const auto core = _core.lock();
    if (!core || _disposed) {
        return;
    }
    if (_building) {
        core->logger.warning(QStringLiteral("provider ") + QString::fromStdString(_name) +
                             QStringLiteral(" changed a provider it watches while being built; not rebuilt"));
        return;
    }
    const auto keep = shared_from_this();
    std::optional<S> before = std::move(_lost);
    _lost.reset();
    if (_notifier) {
        // The current state wins; _lost serves only when the previous rebuild failed and there is
        // no notifier to ask.
        before.emplace(_notifier->state());
    }
    // Deferred, because the old notifier may be in the middle of the publish that led here.
    retire(true);
    try {
        build(before ? &*before : nullptr);
    } catch (...) {
        // No value until a watched provider changes again or the next read succeeds.
        _lost = std::move(before);
        // Logged and not thrown, unlike in ensureBuilt: a rebuild has no reader waiting for the
        // value.
        logFailure(core->logger, QStringLiteral("rebuilding provider ") + QString::fromStdString(_name),
                   std::current_exception());
        return;
    }
    if (before) {
        notifyIfChanged(*before);
    }
}

template <class S> bool sameState(const S& a, const S& b) { return a == b; }

// Qt 6.4 compares two empty lists of plain values with memcmp over a null data pointer.
template <class T> bool sameState(const QList<T>& a, const QList<T>& b) {
    return (a.isEmpty() && b.isEmpty()) || a == b;
}

template <class S> void Element<S>::notifyIfChanged(const S& before) {
    // A copy, because a listener may change or retire the notifier while it is being told.
    const S after = _notifier->state();
    // A state type without equality is announced after every rebuild.
    if constexpr (std::equality_comparable<S>) {
        if (sameState(before, after)) {
            return;
        }
    }
    changed(before, after);
}

template <class S> void Element<S>::dispose(bool deferRelease) {
    const auto keep = shared_from_this();
    const bool first = !_disposed;
    // Set before the clean-up, so a rebuild triggered by it returns at once.
    _disposed = true;
    retire(deferRelease);
    // Disposing again is allowed, but the callbacks hear of it once.
    if (first) {
        markDisposed();
    }
}

template <class S>
Subscription Element<S>::addListener(std::function<void(const S& previous, const S& next)> listener) {
    auto inner = std::make_shared<Subscription>(_listeners.add(std::move(listener)));
    // The weak pointer keeps a subscription from prolonging the element's life. The listener is
    // removed before released is called, so the count is already lower when the element is checked
    // for disposal.
    return Subscription([weak = std::weak_ptr<ElementBase>(shared_from_this()), inner] {
        inner->cancel();
        if (const auto element = weak.lock()) {
            static_cast<Element&>(*element).released();
        }
    });
}

} // namespace platform::detail
