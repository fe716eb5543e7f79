#pragma once

#include "platform/parlo/listener_record.h"
#include "platform/parlo/value.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::parlo {

struct QueuedCallback {
    std::shared_ptr<const ListenerRecord> listener;
    int slot = 0;
    std::vector<Value> args;
};

struct CallbackResult {
    int32_t queueId;
    std::string listener;
    std::string slot;
    int result;
};

// One FIFO of listener callbacks per queue id. Engine threads push; the thread
// that calls execute runs them, one at a time and outside the lock.
class CallbackQueue {
public:
    static CallbackQueue& instance();

    int32_t open();
    // false when the queue is unknown or stopped
    bool push(QueuedCallback callback);
    // 0 stopped (or unknown queue), 1 callbacks queued, 2 timed out
    uint8_t wait(int32_t queueId);
    // Runs the callbacks queued when the call starts; returns how many ran.
    std::size_t execute(int32_t queueId);
    std::size_t pending(int32_t queueId) const;
    void stopAll();
    // The queue's current (or next) wait returns as timed out.
    void interrupt(int32_t queueId);
    void setWaitTimeout(std::chrono::milliseconds timeout);
    std::vector<CallbackResult> results() const;
    void reset();

private:
    struct Queue {
        std::deque<QueuedCallback> items;
        bool stopped = false;
        bool interrupted = false;
        std::thread::id executor;
    };
    CallbackQueue() = default;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::map<int32_t, std::shared_ptr<Queue>> _queues;
    int32_t _nextId = 1;
    std::chrono::milliseconds _timeout{500};
    std::deque<CallbackResult> _results;
};

} // namespace platform::parlo
