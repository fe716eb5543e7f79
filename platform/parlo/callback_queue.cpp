/*
 * Holds listener callbacks until a client thread runs them. The client calls open, then alternates
 * wait and execute until wait returns 0, while push files each callback under its listener's
 * queueId. One mutex guards the queues, results and timeout; one condition variable serves all
 * queues, so every change notifies all waiters and each rechecks its own queue. Queues are
 * shared_ptrs, so a wait or execute under way keeps its queue alive after reset drops it from the
 * map.
 */
#include "platform/parlo/callback_queue.h"

#include "platform/parlo/parlo_wait_interrupt.h"

#include "platform/parlo/fault_injector.h"
#include "platform/parlo/slot_table.h"

#include <algorithm>
#include <cstdio>

namespace platform::parlo {

namespace {
constexpr std::size_t maxResults = 10000;
}

CallbackQueue& CallbackQueue::instance() {
    static CallbackQueue queue;
    return queue;
}

int32_t CallbackQueue::open() {
    FaultInjector::instance().failEntryIfArmed();
    std::lock_guard lock(_mutex);
    int32_t id = _nextId++;
    _queues[id] = std::make_shared<Queue>();
    return id;
}

// callback.listener must not be null, as it is read before any check.
bool CallbackQueue::push(QueuedCallback callback) {
    {
        std::lock_guard lock(_mutex);
        auto it = _queues.find(callback.listener->queueId);
        if (it == _queues.end() || it->second->stopped)
            return false;
        it->second->items.push_back(std::move(callback));
    }
    _changed.notify_all();
    return true;
}

uint8_t CallbackQueue::wait(int32_t queueId) {
    FaultInjector::instance().failEntryIfArmed();
    std::unique_lock lock(_mutex);
    auto it = _queues.find(queueId);
    if (it == _queues.end())
        return 0;
    std::shared_ptr<Queue> queue = it->second;
    // The condition is tested before sleeping, so a push or interrupt that came earlier makes this
    // return at once.
    bool woke = _changed.wait_for(
        lock, _timeout, [&] { return queue->stopped || queue->interrupted || !queue->items.empty(); });
    // Tested first, so a stopped queue gives 0 even with callbacks left in it.
    if (queue->stopped)
        return 0;
    // One interrupt is used up by one wait. If callbacks are queued as well, the result is still
    // 1.
    queue->interrupted = false;
    return woke && !queue->items.empty() ? 1 : 2;
}

std::size_t CallbackQueue::execute(int32_t queueId) {
    std::shared_ptr<Queue> queue;
    std::size_t budget = 0;
    {
        std::lock_guard lock(_mutex);
        auto it = _queues.find(queueId);
        if (it == _queues.end())
            return 0;
        queue = it->second;
        if (queue->executor == std::this_thread::get_id()) {
            // a callback asked to run callbacks: they would nest, so the outer run keeps going
            std::fprintf(stderr, "parlo: execute_callbacks called from inside a callback; ignored\n");
            return 0;
        }
        if (queue->executor != std::thread::id()) {
            std::fprintf(stderr, "parlo: execute_callbacks already running on another thread; ignored\n");
            return 0;
        }
        queue->executor = std::this_thread::get_id();
        // Fixed up front so that callbacks which push more cannot keep this run going: if 3 are
        // queued and each pushes one, 3 run and 3 stay for the next call.
        budget = queue->items.size();
    }
    std::size_t ran = 0;
    for (; ran < budget; ++ran) {
        QueuedCallback callback;
        {
            std::lock_guard lock(_mutex);
            if (queue->items.empty())
                break;
            callback = std::move(queue->items.front());
            queue->items.pop_front();
        }
        const ListenerRecord& listener = *callback.listener;
        const auto& slot = SlotTable::slots(listener.kind).at(static_cast<std::size_t>(callback.slot));
        AnyFn fn = static_cast<std::size_t>(callback.slot) < listener.slots.size()
                       ? listener.slots[static_cast<std::size_t>(callback.slot)]
                       : nullptr;
        // Called without the lock, so the callback may itself use this queue. A null or absent
        // slot function is recorded as 255 and still counts as run.
        uint8_t result = fn ? slot.invoke(fn, listener.object, callback.args) : 255;
        std::lock_guard lock(_mutex);
        _results.push_back({queueId, SlotTable::listenerName(listener.kind), slot.name, result});
        // Beyond 10000 results the oldest is dropped.
        if (_results.size() > maxResults)
            _results.pop_front();
    }
    std::lock_guard lock(_mutex);
    queue->executor = std::thread::id();
    return ran;
}

std::size_t CallbackQueue::pending(int32_t queueId) const {
    std::lock_guard lock(_mutex);
    auto it = _queues.find(queueId);
    return it == _queues.end() ? 0 : it->second->items.size();
}

// Queued items stay, and execute can still run them; only push and wait heed the flag.
void CallbackQueue::stopAll() {
    {
        std::lock_guard lock(_mutex);
        for (auto& [id, queue] : _queues)
            queue->stopped = true;
    }
    _changed.notify_all();
}

void CallbackQueue::interrupt(int32_t queueId) {
    {
        std::lock_guard lock(_mutex);
        auto it = _queues.find(queueId);
        if (it == _queues.end())
            return;
        it->second->interrupted = true;
    }
    _changed.notify_all();
}

void CallbackQueue::setWaitTimeout(std::chrono::milliseconds timeout) {
    // Held between 0 and an hour: the wait adds it to the clock.
    std::lock_guard lock(_mutex);
    _timeout =
        std::clamp(timeout, std::chrono::milliseconds(0), std::chrono::milliseconds(std::chrono::hours(1)));
}

std::vector<CallbackResult> CallbackQueue::results() const {
    std::lock_guard lock(_mutex);
    return {_results.begin(), _results.end()};
}

void CallbackQueue::reset() {
    {
        std::lock_guard lock(_mutex);
        // Waiters hold their queue through a shared_ptr and would not notice the cleared map, so
        // the flag is what ends their wait. Ids go on counting, so an old id stays unknown
        // afterwards.
        for (auto& [id, queue] : _queues)
            queue->stopped = true;
        _queues.clear();
        _results.clear();
        _timeout = std::chrono::milliseconds(500);
    }
    _changed.notify_all();
}

} // namespace platform::parlo

PARLO_EXPORT void parlo_interrupt_wait(int32_t queueId) {
    platform::parlo::CallbackQueue::instance().interrupt(queueId);
}
