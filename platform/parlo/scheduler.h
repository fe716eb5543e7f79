#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::parlo {

// a + b, held at the ends of the range: a time far in the future stays far in the future.
inline int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// The engine thread: runs delayed work in due order. In manual-clock mode time
// moves only through advance(), which returns once everything due has run.
class Scheduler {
public:
    using Task = std::function<void()>;

    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void start();
    // Joins the engine thread and drops what is still pending.
    void stop();
    uint64_t schedule(int64_t delayMs, Task task);
    // At a point of the engine clock (now() scale); a past point runs at once.
    uint64_t scheduleAt(int64_t dueMs, Task task);
    void cancel(uint64_t id);
    void setManual(bool manual);
    bool manual() const;
    void advance(int64_t ms);
    int64_t now() const;
    bool onEngineThread() const { return std::this_thread::get_id() == _threadId; }

private:
    int64_t nowLocked() const;
    void run();

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    // (due, sequence) -> (id, task): equal due times keep their scheduling order
    std::map<std::pair<int64_t, uint64_t>, std::pair<uint64_t, Task>> _tasks;
    uint64_t _nextSequence = 0;
    uint64_t _nextId = 1;
    bool _manual = false;
    int64_t _virtualNow = 0;
    int64_t _realOffset = 0;
    bool _running = false;
    bool _stopping = false;
    bool _busy = false;
    std::thread _thread;
    std::thread::id _threadId;
};

} // namespace platform::parlo
