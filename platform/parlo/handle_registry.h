#pragma once

#include "platform/parlo/handle.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::parlo {

// Process-wide table of live handles. A handle that is not in the table (never
// made, or already released) or that has another kind is a misuse: reported on
// stderr and the call fails; debug builds abort so the fault is seen at once.
class HandleRegistry {
public:
    static HandleRegistry& instance();

    template <class H> H* adopt(H* handle) {
        track(handle);
        return handle;
    }
    void track(Handle* handle);

    // The live handle of that kind, or null after reporting the misuse.
    Handle* find(const void* pointer, HandleKind kind, const char* operation);
    template <class H> H* get(const void* pointer, HandleKind kind, const char* operation) {
        return static_cast<H*>(find(pointer, kind, operation));
    }
    bool release(const void* pointer, HandleKind kind, const char* operation);

    std::array<int64_t, handleKindCount> liveCounts() const;
    int64_t misuses() const { return _misuses.load(); }
    void report(const std::string& message);
    // Frees every handle (test reset).
    void purge();

private:
    HandleRegistry() = default;
    // The engine's end frees what it still holds: the engine object's handle, which its
    // owner never releases, is among them.
    ~HandleRegistry();
    mutable std::mutex _mutex;
    std::unordered_map<const void*, Handle*> _live;
    std::array<int64_t, handleKindCount> _counts{};
    std::atomic<int64_t> _misuses{0};
};

} // namespace platform::parlo
