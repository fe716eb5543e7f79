#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/async/timer.h"
#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"

#include <QCoroTask>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace talvano {

// Runs one task at a time; the next starts `pause` after the previous one has finished.
// A task's exception is logged and the queue goes on. UI thread only.
class SerialTaskQueue {
public:
    using Task = std::function<QCoro::Task<void>()>;

    SerialTaskQueue(platform::TimerFactory& timers, platform::Logger& logger,
                    std::chrono::milliseconds pause);
    ~SerialTaskQueue();
    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

    // Starts the task at once when the queue is idle.
    void add(Task task);
    bool isIdle() const { return !_busy; }

private:
    QCoro::Task<void> runNext(std::shared_ptr<bool> alive);
    void finished();

    platform::TimerFactory& _timers;
    platform::Logger& _logger;
    std::chrono::milliseconds _pause;
    std::deque<Task> _tasks;
    bool _busy = false;
    platform::Timer _pauseTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace talvano
