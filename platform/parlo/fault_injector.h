#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform::parlo {

// Faults the tests switch on: the next texts the engine hands out carry a null
// value or invalid UTF-8, the interop initialisation refuses, the next text map
// walks its first key a second time with another value, or the next details of a
// known call come back empty, or the next text messages are refused, or the next queue, wait, interop or
// release step fails inside the engine (entryFailure).
class FaultInjector {
public:
    static FaultInjector& instance();
    // false for an unknown fault name
    bool arm(const std::string& name, int32_t count);
    bool takeNullText() { return take(_nullText); }
    bool takeInvalidUtf8() { return take(_invalidUtf8); }
    bool takeInteropFailure() { return take(_interopInit); }
    bool takeRepeatedKey() { return take(_repeatedKey); }
    bool takeEmptyCallDetails() { return take(_emptyCallDetails); }
    // The next text messages are refused (their send returns 0).
    bool takeRefusedMessage() { return take(_refusedMessage); }
    // Throws when entryFailure is armed: an internal failure the entry point must contain.
    void failEntryIfArmed();
    // The value the repeated key carries the second time.
    static constexpr const char* repeatedValue = "repeated";
    static constexpr const char* knownFaults =
        "nullText, invalidUtf8, interopInit, repeatedKey, emptyCallDetails, entryFailure, refusedMessage";
    void clear();

private:
    static bool take(std::atomic<int32_t>& counter);
    std::atomic<int32_t> _nullText{0};
    std::atomic<int32_t> _invalidUtf8{0};
    std::atomic<int32_t> _interopInit{0};
    std::atomic<int32_t> _repeatedKey{0};
    std::atomic<int32_t> _emptyCallDetails{0};
    std::atomic<int32_t> _entryFailure{0};
    std::atomic<int32_t> _refusedMessage{0};
};

} // namespace platform::parlo
