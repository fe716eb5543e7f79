#pragma once

#include "platform/state/subscription.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>

namespace platform::detail {

// Ordered listeners, called in the order they were added. A listener removed during a
// call is skipped from then on but its function object stays alive until the outermost
// call ends (so a listener can drop its own subscription); a listener added during a call
// is not called by that call. An exception of a listener does not stop the others: the
// first one is returned to the caller.
template <class... Args> class ListenerList {
public:
    using Listener = std::function<void(const Args&...)>;

    ListenerList();
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    Subscription add(Listener listener);

    // Id the next listener will get: callBefore(nextId()) later reaches the listeners present now.
    std::uint64_t nextId() const { return _impl->nextId; }

    std::size_t size() const { return _impl->live; }

    std::exception_ptr callAll(const Args&... args) const;

    // Calls the live listeners whose id is below limit.
    std::exception_ptr callBefore(std::uint64_t limit, const Args&... args) const;

private:
    struct Slot {
        std::uint64_t id;
        Listener listener;
        bool live;
    };

    struct Impl {
        std::deque<Slot> entries; // a deque keeps entries in place while listeners add more
        std::uint64_t nextId = 0;
        std::size_t live = 0;
        int depth = 0;
        bool dirty = false;

        void remove(std::uint64_t id);
        void compact();
    };

    std::shared_ptr<Impl> _impl;
};

// Defined out of the class body, so that an explicit instantiation declaration keeps
// them out of every user of a shared list type.

template <class... Args> ListenerList<Args...>::ListenerList() : _impl(std::make_shared<Impl>()) {}

template <class... Args> Subscription ListenerList<Args...>::add(Listener listener) {
    const std::uint64_t id = _impl->nextId++;
    _impl->entries.push_back(Slot{id, std::move(listener), true});
    ++_impl->live;
    return Subscription([weak = std::weak_ptr<Impl>(_impl), id] {
        if (const auto impl = weak.lock()) {
            impl->remove(id);
        }
    });
}

template <class... Args> std::exception_ptr ListenerList<Args...>::callAll(const Args&... args) const {
    return callBefore(std::numeric_limits<std::uint64_t>::max(), args...);
}

template <class... Args>
std::exception_ptr ListenerList<Args...>::callBefore(std::uint64_t limit, const Args&... args) const {
    const std::shared_ptr<Impl> impl = _impl; // the owner may die inside a listener
    ++impl->depth;
    std::exception_ptr first;
    const std::size_t count = impl->entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Slot& slot = impl->entries[i];
        if (slot.id >= limit) {
            break;
        }
        if (!slot.live) {
            continue;
        }
        try {
            slot.listener(args...);
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (--impl->depth == 0 && impl->dirty) {
        impl->compact();
    }
    return first;
}

template <class... Args> void ListenerList<Args...>::Impl::remove(std::uint64_t id) {
    const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const Slot& slot, std::uint64_t key) { return slot.id < key; });
    if (it == entries.end() || it->id != id || !it->live) {
        return;
    }
    it->live = false;
    --live;
    if (depth > 0) {
        dirty = true;
        return;
    }
    Listener dead = std::move(it->listener); // destroyed after the list is consistent again
    entries.erase(it);
}

template <class... Args> void ListenerList<Args...>::Impl::compact() {
    std::deque<Slot> kept;
    for (Slot& slot : entries) {
        if (slot.live) {
            kept.push_back(std::move(slot));
        }
    }
    std::swap(entries, kept);
    dirty = false;
    // kept now holds the removed listeners; they are destroyed here, after the swap.
}

// The element's disposal callbacks; compiled in provider_core.cpp.
extern template class ListenerList<>;

} // namespace platform::detail
