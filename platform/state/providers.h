#pragma once

// The provider descriptors: stateless global objects that name a piece of state and say
// how to make it. The state itself lives in each ProviderContainer.

#include "platform/state/element_impl.h"
#include "platform/state/override.h"
#include "platform/state/provider_core.h"
#include "platform/state/provider_kinds.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace platform {

enum class Lifetime {
    keepAlive,   // kept until the container ends (or an invalidation)
    autoDispose, // dropped once nothing listens to it or watches it any more
};

template <class Kind> class ProviderDescriptor {
public:
    using State = typename Kind::State;
    using Notifier = typename Kind::Notifier;
    using Factory = std::function<typename Kind::Result(Ref&)>;

    // Members are defined below, out of the class body: an explicit instantiation declaration
    // of a shared state type then keeps them out of every source that declares a provider.
    ProviderDescriptor(std::string name, Factory factory, Lifetime lifetime = Lifetime::keepAlive);
    ProviderDescriptor(const ProviderDescriptor&) = delete; // its address is its identity
    ProviderDescriptor& operator=(const ProviderDescriptor&) = delete;

    const std::string& name() const { return _name; }

    Override overrideWith(Factory factory) const;

    template <class V>
    requires requires(V v) { Kind::valueFactory(std::move(v)); }
    Override overrideWithValue(V value) const { return overrideWith(Kind::valueFactory(std::move(value))); }

    // Internal: the built element in a container.
    std::shared_ptr<detail::Element<State>> resolve(detail::ProviderCore& core) const;
    std::shared_ptr<detail::Element<State>> find(const detail::ProviderCore& core) const;

private:
    std::string _name;
    bool _autoDispose;
    detail::Maker<State> _maker;
};

template <class Kind>
ProviderDescriptor<Kind>::ProviderDescriptor(std::string name, Factory factory, Lifetime lifetime)
    : _name(std::move(name)), _autoDispose(lifetime == Lifetime::autoDispose),
      _maker(Kind::maker(std::move(factory))) {}

template <class Kind> Override ProviderDescriptor<Kind>::overrideWith(Factory factory) const {
    return Override([this, maker = Kind::maker(std::move(factory))](detail::ProviderCore& core) {
        core.overrideSingle<State>(this, maker);
    });
}

template <class Kind>
std::shared_ptr<detail::Element<typename Kind::State>>
ProviderDescriptor<Kind>::resolve(detail::ProviderCore& core) const {
    return core.single<State>(this, _name, _autoDispose, _maker);
}

template <class Kind>
std::shared_ptr<detail::Element<typename Kind::State>>
ProviderDescriptor<Kind>::find(const detail::ProviderCore& core) const {
    return core.findSingle<State>(this);
}

template <class F> class FamilyMember;

template <class Kind, class K> class FamilyDescriptor {
public:
    using Key = K;
    using State = typename Kind::State;
    using Notifier = typename Kind::Notifier;
    using Factory = std::function<typename Kind::Result(Ref&, const K&)>;
    using MemberFactory = std::function<typename Kind::Result(Ref&)>;
    using KindType = Kind;

    FamilyDescriptor(std::string name, Factory factory, Lifetime lifetime = Lifetime::keepAlive)
        : _name(std::move(name)), _autoDispose(lifetime == Lifetime::autoDispose),
          _factory(std::move(factory)) {}
    FamilyDescriptor(const FamilyDescriptor&) = delete;
    FamilyDescriptor& operator=(const FamilyDescriptor&) = delete;

    const std::string& name() const { return _name; }

    // The member for one key, to pass to read, listen, watch, notifier, override.
    FamilyMember<FamilyDescriptor> operator()(K key) const {
        return FamilyMember<FamilyDescriptor>(*this, std::move(key));
    }

    // Replaces the factory of every member (a member override still wins).
    Override overrideWith(Factory factory) const {
        return Override([this, factory = std::move(factory)](detail::ProviderCore& core) {
            core.overrideFamily<State, K>(this, [factory](const K& key) { return bound(factory, key); });
        });
    }

    template <class V> static MemberFactory valueFactoryOf(V value) {
        return Kind::valueFactory(std::move(value));
    }

    // Internal.
    std::shared_ptr<detail::Element<State>> resolve(detail::ProviderCore& core, const K& key) const {
        return core.member<State, K>(this, key, _name + "(" + detail::keyText(key) + ")", _autoDispose,
                                     [this](const K& k) { return bound(_factory, k); });
    }
    std::shared_ptr<detail::Element<State>> find(const detail::ProviderCore& core, const K& key) const {
        return core.findMember<State, K>(this, key);
    }

private:
    static detail::Maker<State> bound(const Factory& factory, const K& key) {
        return Kind::maker([factory, key](Ref& ref) { return factory(ref, key); });
    }

    std::string _name;
    bool _autoDispose;
    Factory _factory;
};

// One member of a family: family(key). A small value that refers to its family.
template <class F> class FamilyMember {
public:
    using State = typename F::State;
    using Notifier = typename F::Notifier;
    using Key = typename F::Key;

    FamilyMember(const F& family, Key key) : _family(&family), _key(std::move(key)) {}

    const Key& key() const { return _key; }

    // Replaces this member's factory, e.g. a window that preloads its own notifier.
    Override overrideWith(typename F::MemberFactory factory) const {
        return Override(
            [family = _family, key = _key, factory = std::move(factory)](detail::ProviderCore& core) {
                core.overrideMember<State, Key>(family, key, kindMaker(factory));
            });
    }

    template <class V> Override overrideWithValue(V value) const {
        return overrideWith(F::valueFactoryOf(std::move(value)));
    }

    std::shared_ptr<detail::Element<State>> resolve(detail::ProviderCore& core) const {
        return _family->resolve(core, _key);
    }
    std::shared_ptr<detail::Element<State>> find(const detail::ProviderCore& core) const {
        return _family->find(core, _key);
    }

private:
    static detail::Maker<State> kindMaker(typename F::MemberFactory factory) {
        return F::KindType::maker(std::move(factory));
    }

    const F* _family;
    Key _key;
};

// Read-only value computed by its factory; it is recomputed when a provider it watches changes.
template <class T> using Provider = ProviderDescriptor<detail::ValueKind<T, false>>;
// Settable value (initial value from the factory); notifier() gives its StateHolder<T>.
template <class T> using StateProvider = ProviderDescriptor<detail::ValueKind<T, true>>;
// A StateNotifier subclass N with state T; read() gives the state, notifier() the N.
template <class N, class T = typename N::State>
using NotifierProvider = ProviderDescriptor<detail::NotifierKind<N, T>>;
// AsyncValue<T> of a QCoro task.
template <class T> using FutureProvider = ProviderDescriptor<detail::FutureKind<T>>;

template <class T, class K> using ProviderFamily = FamilyDescriptor<detail::ValueKind<T, false>, K>;
template <class T, class K> using StateProviderFamily = FamilyDescriptor<detail::ValueKind<T, true>, K>;
template <class N, class K, class T = typename N::State>
using NotifierProviderFamily = FamilyDescriptor<detail::NotifierKind<N, T>, K>;
template <class T, class K> using FutureProviderFamily = FamilyDescriptor<detail::FutureKind<T>, K>;

} // namespace platform

// Last: its declarations name the descriptors above.
#include "platform/state/shared_states.h"
