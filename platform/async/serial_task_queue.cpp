/*
 * Works through the queued tasks with a single drain() coroutine, which add() spawns when none is
 * running. Both sides share the State, so a drain() still suspended when the queue is destroyed
 * can resume, see closed and end.
 */
#include "platform/async/serial_task_queue.h"

#include "platform/async/spawn.h"

namespace platform {

struct SerialTaskQueue::State {
    TimerFactory& timers;
    Logger& logger;
    std::chrono::milliseconds pause;
    std::deque<Start> waiting;
    bool busy = false;
    bool closed = false;
};

namespace {

// Arguments, not captures: the state is shared with the queue, which may go first.
QCoro::Task<void> drain(std::shared_ptr<SerialTaskQueue::State> state) {
    while (!state->closed && !state->waiting.empty()) {
        auto start = std::move(state->waiting.front());
        state->waiting.pop_front();
        try {
            auto running = start();
            co_await std::move(running);
        } catch (...) {
            logFailure(state->logger, QStringLiteral("queued task"), std::current_exception());
        }
        // The queue may have been dropped while the task ran; leaving here starts no further sleep
        // on timers, which is only a reference.
        if (state->closed) {
            break;
        }
        auto pausing = state->timers.sleepFor(state->pause);
        co_await std::move(pausing);
    }
    state->busy = false;
}

} // namespace

SerialTaskQueue::SerialTaskQueue(TimerFactory& timers, Logger& logger, std::chrono::milliseconds pause)
    : _state(std::make_shared<State>(State{timers, logger, pause, {}, false, false})) {}

SerialTaskQueue::~SerialTaskQueue() {
    _state->closed = true;
    _state->waiting.clear();
}

void SerialTaskQueue::add(Start start) {
    _state->waiting.push_back(std::move(start));
    if (!_state->busy) {
        // Set before spawn(), since drain() runs at once up to its first suspension and a task
        // calling add() there must not start a second one.
        _state->busy = true;
        spawn(drain(_state), _state->logger, QStringLiteral("task queue"));
    }
}

std::size_t SerialTaskQueue::waiting() const {
    return _state->waiting.size();
}

bool SerialTaskQueue::busy() const {
    return _state->busy;
}

} // namespace platform
