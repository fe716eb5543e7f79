#pragma once

#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"

#include <cstddef>
#include <memory>

namespace platform {

// Timers in virtual time for tests: nothing fires until advance() moves the clock.
//
//   VirtualTimerFactory timers(log);
//   auto t = timers.oneShot(1000ms, [&] { ++fired; });
//   timers.advance(999ms);  // nothing
//   timers.advance(1ms);    // fires
//
// advance() fires every timer that falls due within the step, in time order (creation
// order for equal times), with now() set to each timer's due time while it runs; timers
// made by callbacks and coroutines resumed by sleepFor() take part in the same step.
class VirtualTimerFactory final : public TimerFactory {
public:
    explicit VirtualTimerFactory(Logger& logger);
    ~VirtualTimerFactory() override;

    Timer oneShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    Timer periodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

    // Moves the clock forward by step (a negative step counts as 0). Must not be called
    // from a timer callback (that call is refused and logged).
    void advance(std::chrono::milliseconds step);

    std::chrono::milliseconds now() const;
    // Timers that will still fire.
    std::size_t pendingTimers() const;

    struct State;

private:
    Timer add(std::chrono::milliseconds delay, std::chrono::milliseconds interval, bool periodic,
              std::function<void()> callback);

    Logger& _logger;
    std::shared_ptr<State> _state;
};

} // namespace platform
