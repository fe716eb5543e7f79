/*
 * Runs timers against a clock that moves only inside advance(). State holds two tables that name
 * the same timers whenever a callback runs: a queue sorted by due time and an id lookup for
 * cancelling. add() fills both, advance() takes the earliest key and calls its callback, and a
 * Timer's backend removes by id through a weak pointer, so a handle may outlive the factory.
 */
#include "platform/async/virtual_timer_factory.h"

#include "platform/async/spawn.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

using std::chrono::milliseconds;

struct VirtualTimerFactory::State {
    using Key = std::pair<milliseconds, std::uint64_t>; // due time, creation sequence

    // The key must equal the one in the queue, because remove() finds the queue slot through it.
    struct Entry {
        std::shared_ptr<std::function<void()>> callback;
        milliseconds interval;
        bool periodic;
        Key key;
    };

    milliseconds now{0};
    // Breaks ties in the queue: two timers due at 100 ms with sequences 4 and 5 fire in that
    // order.
    std::uint64_t nextSequence = 0;
    std::uint64_t nextId = 0;
    bool advancing = false;
    bool closed = false; // the factory is ending: no new timers
    std::map<Key, std::uint64_t> queue;
    std::unordered_map<std::uint64_t, Entry> entries;

    void remove(std::uint64_t id) {
        const auto it = entries.find(id);
        if (it == entries.end()) {
            return;
        }
        queue.erase(it->second.key);
        // The callback may be running right now: it stays alive through the copy advance() holds.
        entries.erase(it);
    }
};

namespace {

class VirtualTimerBackend final : public Timer::Backend {
public:
    VirtualTimerBackend(std::weak_ptr<VirtualTimerFactory::State> state, std::uint64_t id)
        : _state(std::move(state)), _id(id) {}
    ~VirtualTimerBackend() override { cancel(); }

    void cancel() override {
        if (const auto state = _state.lock()) {
            state->remove(_id);
        }
    }
    bool isActive() const override {
        const auto state = _state.lock();
        return state && state->entries.count(_id) != 0;
    }

private:
    std::weak_ptr<VirtualTimerFactory::State> _state;
    std::uint64_t _id;
};

} // namespace

VirtualTimerFactory::VirtualTimerFactory(Logger& logger)
    : _logger(logger), _state(std::make_shared<State>()) {}

VirtualTimerFactory::~VirtualTimerFactory() {
    // The unfired timers are dropped here, in time order, while the state still stands: a
    // coroutine sleeping on one resumes now (with TimerFactoryGone) and may still cancel timers.
    State& s = *_state;
    // Set before any callback is released, since a coroutine resumed by the release may ask for
    // another timer, which add() then refuses.
    s.closed = true;
    // Moved out first so that the tables are already empty when callbacks are destroyed; a
    // cancel() made from there finds no entry and returns.
    std::vector<std::shared_ptr<std::function<void()>>> callbacks;
    for (const auto& [key, id] : s.queue) {
        callbacks.push_back(std::move(s.entries.at(id).callback));
    }
    s.queue.clear();
    s.entries.clear();
    for (auto& callback : callbacks) {
        callback.reset();
    }
}

Timer VirtualTimerFactory::oneShot(milliseconds delay, std::function<void()> callback) {
    return add(delay, milliseconds{0}, false, std::move(callback));
}

Timer VirtualTimerFactory::periodic(milliseconds interval, std::function<void()> callback) {
    // With an interval of 0 a timer would be requeued at the current time for ever and advance()
    // would never end.
    const milliseconds step = interval < milliseconds{1} ? milliseconds{1} : interval;
    return add(step, step, true, std::move(callback));
}

Timer VirtualTimerFactory::add(milliseconds delay, milliseconds interval, bool periodic,
                               std::function<void()> callback) {
    State& s = *_state;
    if (s.closed) {
        throw std::logic_error("a timer was asked of a VirtualTimerFactory that is ending");
    }
    const std::uint64_t id = s.nextId++;
    // At now = 500 a delay of 200 gives 700, while a delay of -5 gives 500 and fires even on
    // advance(0).
    const State::Key key{s.now + (delay < milliseconds{0} ? milliseconds{0} : delay), s.nextSequence++};
    s.entries.emplace(id, State::Entry{std::make_shared<std::function<void()>>(std::move(callback)), interval,
                                       periodic, key});
    s.queue.emplace(key, id);
    return Timer(std::make_unique<VirtualTimerBackend>(_state, id));
}

void VirtualTimerFactory::advance(milliseconds step) {
    // Locals only from here on: a callback may destroy the factory's owner.
    const auto state = _state;
    Logger& logger = _logger;
    State& s = *state;
    if (s.advancing) {
        logFailure(logger, QStringLiteral("VirtualTimerFactory::advance"),
                   std::make_exception_ptr(std::logic_error("advance() called from a timer callback")));
        return;
    }
    s.advancing = true;
    const milliseconds target = s.now + (step < milliseconds{0} ? milliseconds{0} : step);
    // A 30 ms periodic timer started at 0 fires at 30, 60 and 90 during advance(100), and its key
    // 120 stays queued.
    while (!s.queue.empty() && s.queue.begin()->first.first <= target) {
        const auto [key, id] = *s.queue.begin();
        s.queue.erase(s.queue.begin());
        State::Entry& entry = s.entries.at(id);
        s.now = key.first;
        // Shares ownership of the function, so it survives a callback that cancels its own timer
        // or destroys the factory.
        const auto callback = entry.callback;
        if (entry.periodic) {
            // Rescheduled before the call, so the callback can cancel its own timer.
            entry.key = {s.now + entry.interval, s.nextSequence++};
            s.queue.emplace(entry.key, id);
        } else {
            // Gone before the call, so the handle is already inactive while its callback runs;
            // entry dangles from here on.
            s.entries.erase(id);
        }
        guarded(logger, QStringLiteral("timer callback"), [&callback] { (*callback)(); });
    }
    // The last timer may have been due before the target, so the rest of the step is added here.
    s.now = target;
    s.advancing = false;
}

milliseconds VirtualTimerFactory::now() const {
    return _state->now;
}

// A periodic timer counts once, however often it will fire.
std::size_t VirtualTimerFactory::pendingTimers() const {
    return _state->entries.size();
}

} // namespace platform
