#pragma once

#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"

namespace platform {

// Timers on QTimer (precise timer type) of the calling thread's event loop. The logger
// receives callback failures and must outlive the timers.
class QtTimerFactory final : public TimerFactory {
public:
    explicit QtTimerFactory(Logger& logger) : _logger(logger) {}

    Timer oneShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

private:
    Logger& _logger;
};

} // namespace platform
