#pragma once

#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/native_containers.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/native_handle.h"
#include "parlokit/bindings/native_listener.h"

#include "platform/parlo/parlo_abi.h"

#include <array>
#include <cstddef>
#include <exception>
#include <tuple>
#include <utility>

namespace parlokit {

// The listener method behind slot N of interface I (specialised per slot).
template <class I, int N> struct SlotMethod;
// The listener kind of each interface.
template <class I> struct ListenerKindOf;

namespace detail {

// Scalars cross by value; handles are read into application values.
inline int convertArg(int32_t v) {
    return v;
}
inline bool convertArg(uint8_t v) {
    return v != 0;
}
inline double convertArg(double v) {
    return v;
}
inline double convertArg(float v) {
    return static_cast<double>(v);
}
inline void** convertArg(void** out) {
    return out;
}
template <class H> auto convertArg(H* handle) -> decltype(fromNative(handle)) {
    return fromNative(handle);
}

// The handle arguments of one callback, released in slot order when the callback
// ends, whatever happened. Room for one handle per argument of the slot.
template <std::size_t Capacity> class CallbackHandles {
public:
    CallbackHandles() = default;
    ~CallbackHandles() {
        for (std::size_t i = 0; i < _count; ++i) {
            try {
                _items[i].first(_items[i].second);
            } catch (...) {
                // A release entry that is missing cannot be helped here.
            }
        }
    }
    CallbackHandles(const CallbackHandles&) = delete;
    CallbackHandles& operator=(const CallbackHandles&) = delete;

    template <class H> void add(H* handle) {
        _items.at(_count) = {&releaseAs<H>, handle};
        ++_count;
    }
    void add(void**) {}
    template <class T> void add(T) {}

private:
    template <class H> static void releaseAs(void* p) { HandleRelease<H>::release(static_cast<H*>(p)); }
    std::array<std::pair<void (*)(void*), void*>, Capacity> _items{};
    std::size_t _count = 0;
};

inline QString failureText(const std::exception& e) {
    // The binding's own failures carry fixed texts; a listener's own message may
    // hold user data, so it is not written out.
    if (dynamic_cast<const ArgumentError*>(&e) || dynamic_cast<const UnsupportedError*>(&e) ||
        dynamic_cast<const FormatError*>(&e) || dynamic_cast<const TypeError*>(&e) ||
        dynamic_cast<const NotImplementedError*>(&e) ||
        dynamic_cast<const EmptyStringExceptionException*>(&e))
        return QString::fromUtf8(e.what());
    return QStringLiteral("the listener threw");
}

} // namespace detail

// The C callback of one listener slot. Nothing escapes it: a failure returns 255
// and writes a trace line.
template <class I, int N, class Fn> struct ListenerTrampoline;
template <class I, int N, class... A> struct ListenerTrampoline<I, N, uint8_t (*)(void*, A...)> {
    static uint8_t fn(void* listener, A... args) noexcept {
        try {
            detail::CallbackHandles<sizeof...(A)> handles;
            (handles.add(args), ...);
            if (!NativeListener::isLive(listener, ListenerKindOf<I>::kind))
                throw TypeError("The callback's object is not a live listener of its interface.");
            // Braced initialisation converts in slot order.
            std::tuple<decltype(detail::convertArg(args))...> values{detail::convertArg(args)...};
            std::apply([&](auto&... v) { SlotMethod<I, N>::call(*static_cast<I*>(listener), v...); }, values);
            return 0;
        } catch (const std::exception& e) {
            trace(detail::failureText(e));
        } catch (...) {
            trace(QStringLiteral("the listener threw"));
        }
        return 255;
    }

private:
    static void trace(const QString& why) noexcept {
        try {
            bindingTrace(
                QStringLiteral("callbackdbgr %1.%2 failed: %3")
                    .arg(QLatin1String(ListenerKindOf<I>::name), QLatin1String(SlotMethod<I, N>::name), why));
        } catch (...) {
        }
    }
};

} // namespace parlokit
