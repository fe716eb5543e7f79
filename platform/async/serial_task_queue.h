#pragma once

#include "platform/async/timer_factory.h"
#include "platform/log/logger.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace platform {

// Runs one asynchronous task at a time, with a fixed pause after each before the next
// starts:
//
//   SerialTaskQueue queue(timers, log, std::chrono::milliseconds(500));
//   queue.add([this] { return resizeBy(40); });   // started when its turn comes
//
// A task's failure is logged and the queue goes on. Dropping the queue drops the tasks
// that have not started; a running one ends on its own. UI thread only.
class SerialTaskQueue {
public:
    using Start = std::function<QCoro::Task<void>()>;

    SerialTaskQueue(TimerFactory& timers, Logger& logger, std::chrono::milliseconds pause);
    ~SerialTaskQueue();
    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

    void add(Start start);

    // Waiting tasks, not counting the running one.
    std::size_t waiting() const;
    // True while a task runs or its pause lasts.
    bool busy() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace platform
