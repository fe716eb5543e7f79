#pragma once

#include "parlokit/bindings/sentry_isolate_message.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace parlokit {

// The second execution context of the pump: opens the library itself, blocks in
// the engine's wait call and posts wake-ups to the UI thread. It touches nothing
// of the UI thread but the port's thread-safe post.
class WaitWorker {
public:
    explicit WaitWorker(SentryIsolateMessage start);
    ~WaitWorker();
    WaitWorker(const WaitWorker&) = delete;
    WaitWorker& operator=(const WaitWorker&) = delete;

    // Ends the loop at the next return of the engine's wait; nothing more is posted.
    void requestStop();
    // Waits for the thread to end (at once after it posted its last message).
    void join();
    bool finished() const { return _finished.load(); }
    // Called on the UI thread once a wake-up was handled. The engine's wait stays
    // ready while callbacks are queued, so the worker waits for this before it
    // waits again: a busy UI thread never gets a flood of wake-ups.
    void acknowledge();

private:
    void run();
    void pause();

    SentryIsolateMessage _start;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{false};
    bool _inFlight = false;
    std::mutex _mutex;
    // The engine's optional interruption of a wait, while the worker's library is open (under _mutex).
    void (*_interrupt)(int32_t queueId) = nullptr;
    std::condition_variable _wake;
    std::thread _thread;
};

} // namespace parlokit
