/*
 * Holds the tables that map a provider's identity to its element, and the typed layer over them.
 * The descriptors enter through single or member, which find the element or pick a maker, an
 * override before the provider's own, then store and build the result. Tables and overrides are
 * kept without their types, so the templates cast back to the S and K of the call; one id must
 * therefore be used with the same types throughout. Overrides are consulted only when an element
 * is made, so they have to be installed before the first read.
 */
#pragma once

// Internals of the provider container: the tables of one container. Not for use outside
// platform/state.

#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"
#include "platform/state/element.h"
#include "platform/state/provider_error.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::detail {

// Hides the key and state types of a family, so that teardown can gather the members of
// differently typed families in one list. collect appends to out and leaves what is already there.
class FamilyTableBase {
public:
    virtual ~FamilyTableBase() = default;
    virtual void collect(std::vector<std::shared_ptr<ElementBase>>& out) const = 0;
};

// The map orders its keys with operator<, so keys that compare equivalent share one element.
template <class K, class S> class FamilyTable final : public FamilyTableBase {
public:
    std::map<K, std::shared_ptr<Element<S>>> members;
    void collect(std::vector<std::shared_ptr<ElementBase>>& out) const override {
        for (const auto& [key, element] : members) {
            out.push_back(element);
        }
    }
};

// Overrides of one family. An entry in members wins over all: with an entry for key 3 and all set,
// key 3 uses its entry and key 4 gets all(4).
template <class K, class S> struct FamilyOverrides {
    std::function<Maker<S>(const K&)> all; // may be empty
    std::map<K, Maker<S>> members;
};

class ProviderCore;

// Makes the element of state type S around *maker (a Maker<S>); defined in element_impl.h.
template <class S>
std::shared_ptr<ElementBase> makeElement(std::weak_ptr<ProviderCore> core, const std::string& name,
                                         bool autoDispose, const void* maker);

// Must be owned by a shared_ptr: elements receive weak_from_this(), which would be empty
// otherwise. Queued calls run in the thread that created the core, through the event loop of that
// thread.
class ProviderCore : public std::enable_shared_from_this<ProviderCore> {
public:
    ProviderCore(Logger& logger, TimerFactory& timers);
    ~ProviderCore();
    ProviderCore(const ProviderCore&) = delete;
    ProviderCore& operator=(const ProviderCore&) = delete;

    // Both are references, so the objects behind them must outlive the core.
    Logger& logger;
    TimerFactory& timers;

    // The built element of a provider, made on first use.
    template <class S>
    std::shared_ptr<Element<S>> single(const void* id, const std::string& name, bool autoDispose,
                                       const Maker<S>& maker);
    // The built element of a family member; makeMaker(key) gives the family's own maker.
    template <class S, class K, class MakeMaker>
    std::shared_ptr<Element<S>> member(const void* family, const K& key, const std::string& name,
                                       bool autoDispose, MakeMaker&& makeMaker);

    // The find functions neither make nor build anything and return null for an unknown id or key.
    // An element they return may still be in its first build, as it enters the table before that.
    template <class S> std::shared_ptr<Element<S>> findSingle(const void* id) const;
    template <class S, class K>
    std::shared_ptr<Element<S>> findMember(const void* family, const K& key) const;

    template <class S> void overrideSingle(const void* id, Maker<S> maker);
    template <class S, class K>
    void overrideFamily(const void* family, std::function<Maker<S>(const K&)> makeMaker);
    template <class S, class K> void overrideMember(const void* family, const K& key, Maker<S> maker);

    // Brackets the build of an element; the entries between the two calls are what throwCircular
    // prints.
    void beginBuild(ElementBase& element);
    void endBuild(ElementBase& element);
    [[noreturn]] void throwCircular(const ElementBase& element) const;

    void rebuildDependents(ElementBase& element);
    void scheduleDisposeCheck(ElementBase& element);
    void invalidate(ElementBase& element);
    void disposeElement(ElementBase& element, bool deferRelease);
    // Keeps an object alive until the event loop's next turn.
    void releaseLater(std::shared_ptr<void> object);

    // Counts from 1; a higher number means newer, and teardown disposes in descending order.
    std::uint64_t nextSequence() { return ++_sequence; }
    bool tearingDown() const { return _tearingDown; }
    void teardown();

private:
    using ElementFactory = std::shared_ptr<ElementBase> (*)(std::weak_ptr<ProviderCore> core,
                                                            const std::string& name, bool autoDispose,
                                                            const void* maker);
    // The work of single() that does not depend on the state type.
    std::shared_ptr<ElementBase> singleElement(const void* id, const std::string& name, bool autoDispose,
                                               const void* maker, ElementFactory make);
    void create(ElementBase& element);

    // Keyed by pointer and not by name, so two providers with equal names stay apart.
    std::map<const void*, std::shared_ptr<ElementBase>> _singles;
    std::map<const void*, std::shared_ptr<FamilyTableBase>> _families;
    // shared_ptr<void> remembers how to destroy the maker it was made with, though its type is no
    // longer visible here.
    std::map<const void*, std::shared_ptr<void>> _singleOverrides; // Maker<S>
    std::map<const void*, std::shared_ptr<void>> _familyOverrides; // FamilyOverrides<K, S>
    // Innermost build last. The pointers own nothing, so an element has to stay alive until its
    // endBuild.
    std::vector<const ElementBase*> _buildStack;
    std::unique_ptr<QObject> _context; // queued calls: auto-dispose checks, deferred releases
    std::uint64_t _sequence = 0;
    // Goes from false to true once and is never reset.
    bool _tearingDown = false;
};

template <class S>
std::shared_ptr<Element<S>> ProviderCore::single(const void* id, const std::string& name, bool autoDispose,
                                                 const Maker<S>& maker) {
    // The maker travels as an untyped pointer; passing makeElement of the same S is what makes the
    // cast back valid.
    return std::static_pointer_cast<Element<S>>(singleElement(id, name, autoDispose, &maker, &makeElement<S>));
}

template <class S, class K, class MakeMaker>
std::shared_ptr<Element<S>> ProviderCore::member(const void* family, const K& key, const std::string& name,
                                                 bool autoDispose, MakeMaker&& makeMaker) {
    auto& slot = _families[family];
    if (!slot) {
        slot = std::make_shared<FamilyTable<K, S>>();
    }
    // The reference stays good while factories read other families, because inserting into a
    // std::map does not move its entries.
    auto& table = static_cast<FamilyTable<K, S>&>(*slot);
    if (const auto it = table.members.find(key); it != table.members.end()) {
        auto element = it->second;
        element->ensureBuilt();
        return element;
    }
    if (_tearingDown) {
        throw ProviderError("provider " + name + " read while its container is being disposed");
    }
    Maker<S> maker;
    if (const auto it = _familyOverrides.find(family); it != _familyOverrides.end()) {
        const auto& overrides = *static_cast<const FamilyOverrides<K, S>*>(it->second.get());
        if (const auto m = overrides.members.find(key); m != overrides.members.end()) {
            maker = m->second;
        } else if (overrides.all) {
            maker = overrides.all(key);
        }
    }
    // Also reached when an override yields an empty maker; the family's own maker is used then.
    if (!maker) {
        maker = std::forward<MakeMaker>(makeMaker)(key);
    }
    auto element = std::static_pointer_cast<Element<S>>(makeElement<S>(weak_from_this(), name, autoDispose, &maker));
    table.members.emplace(key, element);
    // Captures its own copy of the key, since the caller's may be gone by then, and looks the
    // family up again because teardown clears the tables. Whoever calls it must hold the element,
    // which owns this function.
    element->eraseFromTable = [this, family, key] {
        if (const auto it = _families.find(family); it != _families.end()) {
            static_cast<FamilyTable<K, S>&>(*it->second).members.erase(key);
        }
    };
    create(*element);
    return element;
}

template <class S> std::shared_ptr<Element<S>> ProviderCore::findSingle(const void* id) const {
    const auto it = _singles.find(id);
    return it == _singles.end() ? nullptr : std::static_pointer_cast<Element<S>>(it->second);
}

template <class S, class K>
std::shared_ptr<Element<S>> ProviderCore::findMember(const void* family, const K& key) const {
    const auto it = _families.find(family);
    if (it == _families.end()) {
        return nullptr;
    }
    const auto& members = static_cast<const FamilyTable<K, S>&>(*it->second).members;
    const auto m = members.find(key);
    return m == members.end() ? nullptr : m->second;
}

template <class S> void ProviderCore::overrideSingle(const void* id, Maker<S> maker) {
    // A later override of the same id replaces the earlier one.
    _singleOverrides[id] = std::make_shared<Maker<S>>(std::move(maker));
}

template <class S, class K>
void ProviderCore::overrideFamily(const void* family, std::function<Maker<S>(const K&)> makeMaker) {
    auto& slot = _familyOverrides[family];
    if (!slot) {
        slot = std::make_shared<FamilyOverrides<K, S>>();
    }
    // Sets only the family-wide maker and leaves member entries alone, so overrideFamily and
    // overrideMember can come in either order.
    static_cast<FamilyOverrides<K, S>*>(slot.get())->all = std::move(makeMaker);
}

template <class S, class K>
void ProviderCore::overrideMember(const void* family, const K& key, Maker<S> maker) {
    auto& slot = _familyOverrides[family];
    if (!slot) {
        slot = std::make_shared<FamilyOverrides<K, S>>();
    }
    static_cast<FamilyOverrides<K, S>*>(slot.get())->members[key] = std::move(maker);
}

} // namespace platform::detail
