/*
 * Keeps one countdown per fault: arm() sets how many times it strikes, and each successful take
 * uses up one, from whichever thread asks first.
 */
#include "platform/parlo/fault_injector.h"

#include <stdexcept>

namespace platform::parlo {

FaultInjector& FaultInjector::instance() {
    static FaultInjector injector;
    return injector;
}

// The count replaces what was left and is not added to it; zero or less disarms. After
// arm("nullText", 2) two takes succeed and the third fails.
bool FaultInjector::arm(const std::string& name, int32_t count) {
    if (name == "nullText")
        _nullText = count;
    else if (name == "invalidUtf8")
        _invalidUtf8 = count;
    else if (name == "interopInit")
        _interopInit = count;
    else if (name == "repeatedKey")
        _repeatedKey = count;
    else if (name == "emptyCallDetails")
        _emptyCallDetails = count;
    else if (name == "entryFailure")
        _entryFailure = count;
    else if (name == "refusedMessage")
        _refusedMessage = count;
    else
        return false;
    return true;
}

void FaultInjector::clear() {
    _nullText = 0;
    _invalidUtf8 = 0;
    _interopInit = 0;
    _repeatedKey = 0;
    _emptyCallDetails = 0;
    _entryFailure = 0;
    _refusedMessage = 0;
}

void FaultInjector::failEntryIfArmed() {
    if (take(_entryFailure))
        throw std::runtime_error("injected engine failure");
}

bool FaultInjector::take(std::atomic<int32_t>& counter) {
    int32_t current = counter.load();
    while (current > 0) {
        // A failed exchange reloads current, so the loop checks again and two threads cannot both
        // spend the last count.
        if (counter.compare_exchange_weak(current, current - 1))
            return true;
    }
    return false;
}

} // namespace platform::parlo
