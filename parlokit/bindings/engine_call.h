#pragma once

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_containers.h"
#include "parlokit/bindings/native_handle.h"
#include "parlokit/bindings/native_text.h"

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>

namespace parlokit::detail {

// The argument handles of one engine call: made in argument order, released in
// argument order when the call returns or fails. Room for one handle per argument,
// so no handle of a long argument list can go unreleased.
template <std::size_t Capacity> class ArgumentHandles {
public:
    ArgumentHandles() = default;
    ~ArgumentHandles() {
        for (std::size_t i = 0; i < _count; ++i) {
            try {
                _items[i].first(_items[i].second);
            } catch (...) {
            }
        }
    }
    ArgumentHandles(const ArgumentHandles&) = delete;
    ArgumentHandles& operator=(const ArgumentHandles&) = delete;

    parlo_string* toNative(const QString& text) { return own(stringToFfi(text)); }
    parlo_MapOf_String_to_String* toNative(const StringMap& map) {
        return own(bindingsmapofStringToStringToFfi(map));
    }
    parlo_ListOf_bindingsMapOf_String_to_String* toNative(const MediaList& list) {
        return own(bindingslistofBindingsmapofStringToStringToFfi(list));
    }
    parlo_ListOf_UInt* toNative(const UIntList& list) { return own(bindingslistofUintToFfi(list)); }
    uint8_t toNative(bool flag) { return flag ? 1 : 0; }
    int32_t toNative(int32_t value) { return value; }
    uint32_t toNative(uint32_t value) { return value; }
    double toNative(double value) { return value; }

private:
    template <class H> H* own(H* handle) {
        _items.at(_count) = {&releaseAs<H>, handle};
        ++_count;
        return handle;
    }
    template <class H> static void releaseAs(void* p) { HandleRelease<H>::release(static_cast<H*>(p)); }
    std::array<std::pair<void (*)(void*), void*>, Capacity> _items{};
    std::size_t _count = 0;
};

// Calls an engine operation with isolateId first and the converted arguments.
template <class Fn, class... A> auto callEngine(Fn entry, const A&... args) {
    ArgumentHandles<sizeof...(A)> owned;
    // Braced initialisation makes the handles in argument order.
    std::tuple<decltype(owned.toNative(args))...> natives{owned.toNative(args)...};
    return std::apply([&](auto... n) { return entry(LibraryContext::isolateId(), n...); }, natives);
}

// Reads a result handle into its application value and releases it, also when reading fails.
template <class H> auto readResult(H* handle) {
    NativeHandle<H> owned(handle);
    return fromNative(owned.get());
}

} // namespace parlokit::detail

// One controller operation: the entry point is looked up at every call, before
// anything is converted.
#define PARLOKIT_CALL(NAME, ...)                                                                             \
    ::parlokit::detail::callEngine(PARLOKIT_EACH(NAME) __VA_OPT__(, ) __VA_ARGS__)
