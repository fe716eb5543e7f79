#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform::parlo {

// Faults the tests switch on: the next texts the engine hands out carry a null
// value or invalid UTF-8, or the interop initialisation refuses.
class FaultInjector {
public:
    static FaultInjector& instance();
    // false for an unknown fault name
    bool arm(const std::string& name, int32_t count);
    bool takeNullText() { return take(_nullText); }
    bool takeInvalidUtf8() { return take(_invalidUtf8); }
    bool takeInteropFailure() { return take(_interopInit); }
    void clear();

private:
    static bool take(std::atomic<int32_t>& counter);
    std::atomic<int32_t> _nullText{0};
    std::atomic<int32_t> _invalidUtf8{0};
    std::atomic<int32_t> _interopInit{0};
};

} // namespace platform::parlo
