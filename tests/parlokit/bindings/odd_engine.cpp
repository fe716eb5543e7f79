// A minimal binding library whose wait gives results the engine must not give:
// 7 three times, then one wake-up, then stopped. Built a second time without the
// execute entry (ODD_ENGINE_NO_EXECUTE).
#include "platform/parlo/parlo_abi.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<int> waits{0};
std::atomic<int> executes{0};
} // namespace

PARLO_EXPORT int32_t parlokit_vm_dl_initialize(void*) {
    return 1;
}

PARLO_EXPORT int32_t parlokit_library_callbacks_queue_init(uint8_t) {
    return 42;
}

PARLO_EXPORT uint8_t parlokit_library_wait_for_callbacks(int32_t queueId) {
    if (queueId != 42)
        return 0;
    const int n = waits++;
    if (n < 3)
        return 7;
    if (n == 3)
        return 1;
    return 0;
}

#ifndef ODD_ENGINE_NO_EXECUTE
PARLO_EXPORT void parlokit_library_execute_callbacks(int32_t) {
    ++executes;
}
#endif

PARLO_EXPORT int odd_engine_waits() {
    return waits.load();
}

PARLO_EXPORT int odd_engine_executes() {
    return executes.load();
}
