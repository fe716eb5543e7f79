#pragma once

#include "platform/parlo/engine.h"
#include "platform/parlo/native_values.h"
#include "platform/parlo/parlo_abi.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

namespace platform::parlo::bindings {

// A misused argument handle: already reported, the call fails.
struct BadHandle {};

// No exception leaves an entry point; a failed call returns the zero value.
template <class R, class F> R guarded(const char* operation, F&& body) noexcept {
    try {
        return body();
    } catch (const BadHandle&) {
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parlo: %s failed: %s\n", operation, e.what());
    } catch (...) {
        std::fprintf(stderr, "parlo: %s failed\n", operation);
    }
    if constexpr (!std::is_void_v<R>)
        return R{};
}

inline std::string text(parlo_string* handle, const char* operation) {
    auto value = NativeValues::readText(handle, operation);
    if (!value)
        throw BadHandle{};
    return *value;
}
inline StringMap stringMap(parlo_MapOf_String_to_String* handle, const char* operation) {
    auto value = NativeValues::readStringMap(handle, operation);
    if (!value)
        throw BadHandle{};
    return *value;
}
inline MapList mapList(parlo_ListOf_bindingsMapOf_String_to_String* handle, const char* operation) {
    auto value = NativeValues::readMapList(handle, operation);
    if (!value)
        throw BadHandle{};
    return *value;
}
inline UIntList uintList(parlo_ListOf_UInt* handle, const char* operation) {
    auto value = NativeValues::readUIntList(handle, operation);
    if (!value)
        throw BadHandle{};
    return *value;
}

// Runs one engine operation: journals it, then calls body with the lock held.
template <class F>
decltype(auto) operation(const char* name, int32_t queueId, nlohmann::json args, F&& body) {
    auto engine = Engine::current();
    engine->journal().record(name, queueId, std::move(args));
    return engine->locked([&] { return body(*engine); });
}

} // namespace platform::parlo::bindings
