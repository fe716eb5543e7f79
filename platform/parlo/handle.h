#pragma once

#include <cstddef>

namespace platform::parlo {

enum class HandleKind {
    String,
    OptionalString,
    Iterator,
    ListOf_String,
    ListOf_UInt,
    ListOf_Int,
    MapOf_String_to_String,
    ListOf_bindingsMapOf_String_to_String,
    MapOf_String_to_Int,
    MapOf_String_to_bindingsListOf_String,
    MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String,
    Client,
    RendererConfiguration,
    CallNotifier,
    ConfigurationNotifier,
    PresenceNotifier,
    VideoNotifier,
};
inline constexpr std::size_t handleKindCount = 17;

const char* handleKindName(HandleKind kind);

// Every engine-side object the application can hold carries its kind, so a handle
// of the wrong kind is caught before it is used.
struct Handle {
    explicit Handle(HandleKind k) : kind(k) {}
    virtual ~Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    const HandleKind kind;
};

} // namespace platform::parlo
