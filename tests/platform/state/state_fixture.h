/*
 * Gives the state tests a container with virtual timers, a log that can be inspected and a small
 * counter state. A test creates a Fixture, calls make() for a container, publishes through a
 * CounterNotifier and then checks values, journal entries or recorded errors. Effects that are
 * queued appear only after turnEventLoop(), so checks on them come after that call.
 */
#pragma once

#include "platform/async/virtual_timer_factory.h"
#include "platform/state/state.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace statetest {

class RecordingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel level, const QString& message) override {
        // Lower levels are dropped, so a test can compare the list or its size with exactly the
        // errors it expects.
        if (level == platform::LogLevel::error) {
            errors << message;
        }
    }
    QStringList errors;
};

// One container with virtual timers; more containers on demand.
struct Fixture {
    RecordingLogger log;
    // Built from log, which therefore has to be declared before it.
    platform::VirtualTimerFactory timers{log};

    std::unique_ptr<platform::ProviderContainer> make(std::vector<platform::Override> overrides = {}) {
        return std::make_unique<platform::ProviderContainer>(log, timers, overrides);
    }
};

// Lets queued work (auto-dispose checks, deferred releases, broadcasts) run.
inline void turnEventLoop() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};

// A notifier with a visible life: it writes "made"/"gone" into a journal.
class CounterNotifier : public platform::StateNotifier<Counter> {
public:
    CounterNotifier(platform::Ref& ref, std::vector<std::string>* journal, std::string name, int start = 0)
        : StateNotifier(Counter{start}), _ref(ref), _journal(journal), _name(std::move(name)) {
        if (_journal) {
            _journal->push_back(_name + " made");
        }
    }
    ~CounterNotifier() override {
        if (_journal) {
            _journal->push_back(_name + " gone");
        }
    }
    // Goes through setState(), so add(0) publishes an equal value and listeners hear nothing.
    void add(int n) { setState(Counter{state().value + n}); }
    void set(int v) { setState(Counter{v}); }
    platform::Ref& ref() { return _ref; }

private:
    platform::Ref& _ref;
    // May be null, which turns journaling off. Otherwise it must outlive the notifier, because the
    // destructor still writes to it.
    std::vector<std::string>* _journal;
    std::string _name;
};

} // namespace statetest
