/*
 * Carries a call from a C entry point to the engine and brings the result back as a native value.
 * An entry point wraps its work in guarded, decodes its handles with helpers such as text, and
 * passes the decoded values to operation. That function either asks the SIP engine and converts
 * the JSON answer through answerAs, or runs the supplied body under the engine lock. Decoding has
 * to come first, so that BadHandle ends the call before it is journaled or executed.
 */
#pragma once

#include "platform/parlo/engine.h"
#include "platform/parlo/native_values.h"
#include "platform/parlo/parlo_abi.h"
#include "platform/parlo/sip_engine_loader.h"
#include "platform/parlo/video_model.h"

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
    // BadHandle has no std::exception base, so without its own empty handler it would fall to the
    // catch-all and print a second message for one failure.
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
    // Tests whether the reader produced a value, not whether the text is empty.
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

// The SIP engine's answer (JSON) in the entry point's native form; a missing answer is the zero value.
template <class R> R answerAs(const nlohmann::json& a) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, uint8_t>) {
        // This branch must come before the integral one: uint8_t is integral too, and a JSON true
        // is not a number, so it would turn into 0 there instead of 1.
        return a.is_boolean() ? uint8_t(a.get<bool>() ? 1 : 0) : uint8_t{0};
    } else if constexpr (std::is_integral_v<R>) {
        return a.is_number_integer() ? a.get<R>() : R{};
    } else if constexpr (std::is_same_v<R, parlo_string*>) {
        return NativeValues::text(a.is_string() ? a.get<std::string>() : std::string());
    } else if constexpr (std::is_same_v<R, parlo_ListOf_String*>) {
        // Only the outer type is checked. An array such as ["a", 1] makes get throw, and guarded
        // then returns null instead of a list.
        return NativeValues::stringList(a.is_array() ? a.get<StringList>() : StringList());
    } else if constexpr (std::is_same_v<R, parlo_ListOf_UInt*>) {
        return NativeValues::uintList(a.is_array() ? a.get<UIntList>() : UIntList());
    } else if constexpr (std::is_same_v<R, parlo_ListOf_Int*>) {
        return NativeValues::intList(a.is_array() ? a.get<IntList>() : IntList());
    } else if constexpr (std::is_same_v<R, parlo_MapOf_String_to_String*>) {
        return NativeValues::stringMap(a.is_object() ? a.get<StringMap>() : StringMap());
    } else if constexpr (std::is_same_v<R, parlo_ListOf_bindingsMapOf_String_to_String*>) {
        return NativeValues::mapList(a.is_array() ? a.get<MapList>() : MapList());
    } else if constexpr (std::is_same_v<R, parlo_MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String*>) {
        return NativeValues::capabilities(a.is_object() ? a.get<CapabilityMap>() : CapabilityMap());
    } else if constexpr (std::is_same_v<R, VideoModel::Conf>) {
        if (!a.is_object())
            return R{};
        // A missing key counts as 0: {"width":640,"height":480} gives 640, 480 and 0. The object
        // check above is needed because value throws on other JSON types.
        return R{a.value("width", 0), a.value("height", 0), a.value("fps", 0)};
    } else {
        // Other return types land here and the answer is ignored, so a new native type needs a
        // branch of its own.
        return R{};
    }
}

// Runs one engine operation: journals it, then calls body with the lock held. On the SIP engine the
// operation goes to the stack's thread instead (outside the lock: the stack queues events under it).
template <class F>
decltype(auto) operation(const char* name, int32_t queueId, nlohmann::json args, F&& body) {
    auto engine = Engine::current();
    using R = decltype(body(*engine));
    if (auto sip = engine->sip(); sip && engine->sipHandles(name)) {
        // args is still needed for the journal, so it is moved only after the call. If call
        // throws, the record below is skipped.
        nlohmann::json answer = sip->call(name, args);
        engine->journal().record(name, queueId, std::move(args));
        return answerAs<R>(answer);
    }
    // Here the record comes first, so an operation whose body throws is still in the journal.
    engine->journal().record(name, queueId, std::move(args));
    return engine->locked([&] { return body(*engine); });
}

} // namespace platform::parlo::bindings
