#pragma once

#include "platform/async/timer.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace platform {

// What sleepFor throws when its factory drops the timer before it fired (the factory ended).
class TimerFactoryGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

    // Completes after delay. When the factory drops the timer unfired (it ends first), the
    // sleeper resumes at that moment with TimerFactoryGone instead of hanging.
    QCoro::Task<void> sleepFor(std::chrono::milliseconds delay);
};

} // namespace platform
