#pragma once

// Internals of the provider container: one element per provider (or family member) that
// a container has made. Not for use outside platform/state.

#include "platform/state/listener_list.h"
#include "platform/state/state_notifier.h"
#include "platform/state/subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Ref;
}

namespace platform::detail {

class ProviderCore;

// Makes the notifier of one build; previous is the state before a rebuild (else null).
template <class S>
using Maker =
    std::function<std::shared_ptr<StateNotifier<S>>(const std::shared_ptr<Ref>& ref, const S* previous)>;

class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(std::weak_ptr<ProviderCore> core, std::string name, bool autoDispose)
        : _core(std::move(core)), _name(std::move(name)), _autoDispose(autoDispose) {}
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    const std::string& name() const { return _name; }
    bool autoDispose() const { return _autoDispose; }
    bool building() const { return _building; }
    bool disposed() const { return _disposed; }
    std::uint64_t sequence() const { return _sequence; }

    virtual bool built() const = 0;
    virtual std::size_t listenerCount() const = 0;
    // Builds when there is no current value: the first read, or a retry after a failure.
    virtual void ensureBuilt() = 0;
    // Drops the current build and makes a new one (a watched provider changed, or an
    // invalidation while someone listens); listeners hear of the change.
    virtual void rebuild() = 0;
    // Drops the current build for good. With deferRelease the notifier object is destroyed
    // from the event loop, so a notifier that caused this from its own publish returns safely.
    virtual void dispose(bool deferRelease) = 0;

    const std::vector<ElementBase*>& dependents() const { return _dependents; }
    void addDependent(ElementBase* dependent);
    void removeDependent(ElementBase* dependent);

    // Calls `callback` once when this element is disposed for good (not on a rebuild).
    Subscription onDisposed(std::function<void()> callback);

    bool canAutoDispose() const {
        return _autoDispose && !_disposed && !_building && listenerCount() == 0 && _dependents.empty();
    }

    // Set by the container: removes this element from its table.
    std::function<void()> eraseFromTable;

protected:
    // Called when a listener or a dependent went away.
    void released();
    // Marks the element disposed and tells the onDisposed callbacks, once.
    void markDisposed();

    std::weak_ptr<ProviderCore> _core;
    std::string _name;
    bool _autoDispose;
    bool _building = false;
    bool _disposed = false;
    std::uint64_t _sequence = 0;
    std::vector<ElementBase*> _dependents; // in the order they started watching
    ListenerList<> _disposedCallbacks;

    friend class platform::Ref;
};

template <class S> class Element final : public ElementBase {
public:
    // Members are defined in element_impl.h, out of the class body: an explicit instantiation
    // declaration of a shared state type then keeps them out of every user.
    Element(std::weak_ptr<ProviderCore> core, std::string name, bool autoDispose, Maker<S> maker);
    ~Element() override;

    bool built() const override;
    std::size_t listenerCount() const override;
    void ensureBuilt() override;
    void rebuild() override;
    void dispose(bool deferRelease) override;

    // Only while built.
    const S& state() const { return _notifier->state(); }
    StateNotifier<S>& notifier() { return *_notifier; }

    // Listeners of the element stay across rebuilds; they get (previous, next) on every change.
    Subscription addListener(std::function<void(const S& previous, const S& next)> listener);

private:
    void build(const S* previous);
    void changed(const S& previous, const S& next);
    void notifyIfChanged(const S& before);
    void retire(bool deferRelease);

    Maker<S> _maker;
    std::shared_ptr<Ref> _ref; // declared before _notifier: outlives it
    std::shared_ptr<StateNotifier<S>> _notifier;
    Subscription _notifierSubscription;
    ListenerList<S, S> _listeners;
    std::optional<S> _lost; // the last state, while a rebuild has failed
};

} // namespace platform::detail
