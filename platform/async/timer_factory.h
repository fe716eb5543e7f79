#pragma once

#include "platform/async/timer.h"

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace platform {

// Where an application instance gets its timers, so tests can run them in virtual time
// (VirtualTimerFactory) while the application uses QtTimerFactory. Callbacks run on the
// UI thread; an exception from a callback is logged by the factory, never propagated.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;

    // Calls callback once after delay (0 = at the next turn of the event loop).
    [[nodiscard]] virtual Timer oneShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;

    // Calls callback every interval (at least 1 ms) until the handle is cancelled or dropped.
    [[nodiscard]] virtual Timer periodic(std::chrono::milliseconds interval,
                                         std::function<void()> callback) = 0;

    // Completes after delay. The factory must outlive the sleeping coroutine.
    QCoro::Task<void> sleepFor(std::chrono::milliseconds delay);
};

} // namespace platform
