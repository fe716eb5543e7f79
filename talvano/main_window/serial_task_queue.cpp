/*
 * Runs asynchronous tasks strictly one after another with a pause between them. Adding to an idle
 * queue starts a runner; each runner takes one task, waits for it and sets the pause timer, whose
 * callback starts the next or marks the queue idle. The busy flag stays set during the pause, so a
 * task added then waits for the timer.
 */
#include "talvano/main_window/serial_task_queue.h"

#include "platform/async/spawn.h"

namespace talvano {

SerialTaskQueue::SerialTaskQueue(platform::TimerFactory& timers, platform::Logger& logger,
                                 std::chrono::milliseconds pause)
    : _timers(timers), _logger(logger), _pause(pause) {}

// A runner may still be suspended at this point. It shares this flag and checks it after resuming,
// before it touches a member.
SerialTaskQueue::~SerialTaskQueue() {
    *_alive = false;
}

void SerialTaskQueue::add(Task task) {
    _tasks.push_back(std::move(task));
    if (!_busy) {
        _busy = true;
        platform::spawn(runNext(_alive), _logger, QStringLiteral("queued window task"));
    }
}

QCoro::Task<void> SerialTaskQueue::runNext(std::shared_ptr<bool> alive) {
    // The task is moved into the coroutine's frame, because a lambda's captures must outlive the
    // coroutine it started.
    Task task = std::move(_tasks.front());
    _tasks.pop_front();
    try {
        // The call is inside the try block too, so a task that throws before returning its
        // coroutine is handled the same way.
        auto running = task();
        co_await running;
    } catch (...) {
        if (*alive) {
            platform::logFailure(_logger, QStringLiteral("queued window task"), std::current_exception());
        }
    }
    if (*alive) {
        finished();
    }
}

void SerialTaskQueue::finished() {
    _pauseTimer = _timers.oneShot(_pause, [this] {
        if (_tasks.empty()) {
            _busy = false;
            return;
        }
        platform::spawn(runNext(_alive), _logger, QStringLiteral("queued window task"));
    });
}

} // namespace talvano
