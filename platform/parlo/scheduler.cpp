/*
 * Runs queued work one task at a time on a single thread, earliest due time first, by a clock that
 * is either the steady clock less an offset or a virtual time moved by hand. Callers edit one map
 * under _mutex and signal _wake so that the thread looks again; _idle tells advance() that it has
 * caught up. Tasks run with the mutex released, so they may schedule or cancel others. Work queued
 * before start() waits in the map.
 */
#include "platform/parlo/scheduler.h"

#include <algorithm>
#include <chrono>

namespace platform::parlo {

namespace {
constexpr int64_t maxWaitMs = 3600 * 1000;

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::start() {
    std::lock_guard lock(_mutex);
    if (_running)
        return;
    _running = true;
    _stopping = false;
    // run() begins by taking the mutex held here, so no task runs before _threadId is set and
    // onEngineThread() can answer.
    _thread = std::thread([this] { run(); });
    _threadId = _thread.get_id();
}

void Scheduler::stop() {
    std::thread thread;
    {
        std::lock_guard lock(_mutex);
        if (!_running)
            return;
        _stopping = true;
        thread = std::move(_thread);
    }
    _wake.notify_all();
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else if (thread.joinable())
        thread.join();
    std::map<std::pair<int64_t, uint64_t>, std::pair<uint64_t, Task>> dropped;
    {
        std::lock_guard lock(_mutex);
        _running = false;
        _threadId = std::thread::id();
        dropped.swap(_tasks);
    }
    _idle.notify_all();
}

int64_t Scheduler::nowLocked() const {
    return _manual ? _virtualNow : saturatingAdd(steadyMs(), -_realOffset);
}

int64_t Scheduler::now() const {
    std::lock_guard lock(_mutex);
    return nowLocked();
}

uint64_t Scheduler::schedule(int64_t delayMs, Task task) {
    uint64_t id;
    {
        std::lock_guard lock(_mutex);
        id = _nextId++;
        int64_t due = saturatingAdd(nowLocked(), delayMs > 0 ? delayMs : 0);
        _tasks.emplace(std::make_pair(due, _nextSequence++), std::make_pair(id, std::move(task)));
    }
    _wake.notify_all();
    return id;
}

uint64_t Scheduler::scheduleAt(int64_t dueMs, Task task) {
    uint64_t id;
    {
        std::lock_guard lock(_mutex);
        id = _nextId++;
        _tasks.emplace(std::make_pair(dueMs, _nextSequence++), std::make_pair(id, std::move(task)));
    }
    _wake.notify_all();
    return id;
}

void Scheduler::cancel(uint64_t id) {
    // Declared before the lock, so the task and whatever it captured are destroyed after the mutex
    // is released. A task already taken out by run() is no longer found and still completes.
    Task dropped;
    std::lock_guard lock(_mutex);
    for (auto it = _tasks.begin(); it != _tasks.end(); ++it) {
        if (it->second.first == id) {
            dropped = std::move(it->second.second);
            _tasks.erase(it);
            break;
        }
    }
}

void Scheduler::setManual(bool manual) {
    {
        std::lock_guard lock(_mutex);
        if (manual == _manual)
            return;
        if (manual) {
            _virtualNow = steadyMs() - _realOffset;
        } else {
            // Keeps now() continuous across the switch: with a virtual time of 15000 and a steady
            // clock of 10200 the offset becomes -4800, and 10200 + 4800 gives 15000 again.
            _realOffset = steadyMs() - _virtualNow;
        }
        _manual = manual;
    }
    _wake.notify_all();
}

bool Scheduler::manual() const {
    std::lock_guard lock(_mutex);
    return _manual;
}

void Scheduler::advance(int64_t ms) {
    std::unique_lock lock(_mutex);
    if (!_manual)
        return;
    _virtualNow = saturatingAdd(_virtualNow, ms > 0 ? ms : 0);
    _wake.notify_all();
    // Waiting on the engine thread would block the very thread that has to run the due tasks.
    if (!_running || onEngineThread())
        return;
    _idle.wait(lock, [&] {
        bool due = !_tasks.empty() && _tasks.begin()->first.first <= _virtualNow;
        return !_running || _stopping || (!due && !_busy);
    });
}

void Scheduler::run() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        if (!_tasks.empty() && _tasks.begin()->first.first <= nowLocked()) {
            auto node = _tasks.extract(_tasks.begin());
            Task task = std::move(node.mapped().second);
            _busy = true;
            lock.unlock();
            task();
            // Captures are destroyed while the mutex is free and _busy still set, so advance()
            // does not return before they are gone.
            task = nullptr;
            lock.lock();
            _busy = false;
            continue;
        }
        _idle.notify_all();
        if (_tasks.empty() || _manual)
            _wake.wait(lock);
        else
            // At most an hour at a time: a far due time must not overflow the clock's arithmetic.
            _wake.wait_for(lock, std::chrono::milliseconds(std::min<int64_t>(
                                     saturatingAdd(_tasks.begin()->first.first, -nowLocked()), maxWaitMs)));
    }
}

} // namespace platform::parlo
