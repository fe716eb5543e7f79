/*
 * Tracks which engine objects the application may still use, and owns them until release() or
 * purge() deletes them. A pointer is looked up by address and is not followed until the table
 * knows it, so a stale one can be reported without touching freed memory. The mutex covers the
 * table and the counts per kind, but is let go before a misuse is reported or a handle deleted.
 */
#include "platform/parlo/handle_registry.h"

#include "platform/parlo/fault_injector.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::parlo {

// With no default case, a compiler can warn when a new kind lacks its name here.
const char* handleKindName(HandleKind kind) {
    switch (kind) {
    case HandleKind::String:
        return "String";
    case HandleKind::OptionalString:
        return "OptionalString";
    case HandleKind::Iterator:
        return "Iterator";
    case HandleKind::ListOf_String:
        return "ListOf_String";
    case HandleKind::ListOf_UInt:
        return "ListOf_UInt";
    case HandleKind::ListOf_Int:
        return "ListOf_Int";
    case HandleKind::MapOf_String_to_String:
        return "MapOf_String_to_String";
    case HandleKind::ListOf_bindingsMapOf_String_to_String:
        return "ListOf_bindingsMapOf_String_to_String";
    case HandleKind::MapOf_String_to_Int:
        return "MapOf_String_to_Int";
    case HandleKind::MapOf_String_to_bindingsListOf_String:
        return "MapOf_String_to_bindingsListOf_String";
    case HandleKind::MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String:
        return "MapOf_String_to_bindingsMapOf_String_to_bindingsListOf_String";
    case HandleKind::Client:
        return "Client";
    case HandleKind::RendererConfiguration:
        return "RendererConfiguration";
    case HandleKind::CallNotifier:
        return "CallNotifier";
    case HandleKind::ConfigurationNotifier:
        return "ConfigurationNotifier";
    case HandleKind::PresenceNotifier:
        return "PresenceNotifier";
    case HandleKind::VideoNotifier:
        return "VideoNotifier";
    }
    return "?";
}

HandleRegistry& HandleRegistry::instance() {
    static HandleRegistry registry;
    return registry;
}

HandleRegistry::~HandleRegistry() {
    purge();
}

// The handle must not be null and must be tracked only once: a second call would leave the table
// as it is but still raise the count.
void HandleRegistry::track(Handle* handle) {
    std::lock_guard lock(_mutex);
    _live.emplace(handle, handle);
    // The kind is the index, so handleKindCount must grow with the enumeration.
    ++_counts[static_cast<std::size_t>(handle->kind)];
}

void HandleRegistry::report(const std::string& message) {
    ++_misuses;
    std::fprintf(stderr, "parlo: handle misuse: %s\n", message.c_str());
    std::fflush(stderr);
#ifndef NDEBUG
    // Any value of the variable, even an empty one, turns the abort off.
    if (!std::getenv("PARLO_NO_ABORT"))
        std::abort();
#endif
}

Handle* HandleRegistry::find(const void* pointer, HandleKind kind, const char* operation) {
    std::string problem;
    {
        std::lock_guard lock(_mutex);
        auto it = _live.find(pointer);
        if (it != _live.end() && it->second->kind == kind)
            return it->second;
        // Null is checked first to get a message of its own, since it would otherwise be called
        // unknown. The text is built under the lock because it reads the kind of a live handle.
        if (pointer == nullptr)
            problem = std::string(operation) + ": null " + handleKindName(kind) + " handle";
        else if (it == _live.end())
            problem =
                std::string(operation) + ": unknown or already released " + handleKindName(kind) + " handle";
        else
            problem = std::string(operation) + ": expected a " + handleKindName(kind) + " handle, got a " +
                      handleKindName(it->second->kind) + " handle";
    }
    report(problem);
    return nullptr;
}

bool HandleRegistry::release(const void* pointer, HandleKind kind, const char* operation) {
    // An injected failure throws before the table changes, so the handle stays live and can still
    // be released later.
    FaultInjector::instance().failEntryIfArmed();
    Handle* handle = find(pointer, kind, operation);
    if (!handle)
        return false;
    {
        std::lock_guard lock(_mutex);
        _live.erase(pointer);
        --_counts[static_cast<std::size_t>(kind)];
    }
    // Deleted outside the lock, as a destructor that came back to the registry would otherwise
    // block on it.
    delete handle;
    return true;
}

std::array<int64_t, handleKindCount> HandleRegistry::liveCounts() const {
    std::lock_guard lock(_mutex);
    return _counts;
}

void HandleRegistry::purge() {
    std::vector<Handle*> all;
    {
        std::lock_guard lock(_mutex);
        for (auto& [pointer, handle] : _live)
            all.push_back(handle);
        // The table is emptied before the deletions, which follow in no set order; no handle's
        // destructor may rely on another handle still being there or being listed.
        _live.clear();
        _counts.fill(0);
        _misuses = 0;
    }
    for (Handle* handle : all)
        delete handle;
}

} // namespace platform::parlo
