#include "platform/parlo/fault_injector.h"

namespace platform::parlo {

FaultInjector& FaultInjector::instance() {
    static FaultInjector injector;
    return injector;
}

bool FaultInjector::arm(const std::string& name, int32_t count) {
    if (name == "nullText")
        _nullText = count;
    else if (name == "invalidUtf8")
        _invalidUtf8 = count;
    else if (name == "interopInit")
        _interopInit = count;
    else
        return false;
    return true;
}

void FaultInjector::clear() {
    _nullText = 0;
    _invalidUtf8 = 0;
    _interopInit = 0;
}

bool FaultInjector::take(std::atomic<int32_t>& counter) {
    int32_t current = counter.load();
    while (current > 0) {
        if (counter.compare_exchange_weak(current, current - 1))
            return true;
    }
    return false;
}

} // namespace platform::parlo
