#pragma once

#include "platform/parlo/frame_sink.h"
#include "platform/parlo/journal.h"
#include "platform/parlo/listener_record.h"
#include "platform/parlo/scenario.h"
#include "platform/parlo/scheduler.h"
#include "platform/parlo/sip_backend.h"
#include "platform/parlo/value.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::parlo {

class AccountModel;
class CallModel;
class ConferenceModel;
class PresenceModel;
class VideoModel;
class ControlSocket;
class SipEngineLoader;

// The engine model behind the C entry points. One mutex guards every model;
// operations change state at once and leave their answers to the engine thread,
// which queues them as listener callbacks.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static std::shared_ptr<Engine> current();
    // Stops the engine and forgets it and every handle (tests).
    static void resetCurrent();

    // Lifecycle, called without the lock.
    bool start(const std::string& configPath);
    int32_t exit();

    // With the lock held, dropping displaced frame callbacks after unlocking.
    template <class F> decltype(auto) locked(F&& fn) {
        std::vector<std::shared_ptr<FrameSink>> trash;
        std::unique_lock lock(_mutex);
        struct Collect {
            Engine& engine;
            std::vector<std::shared_ptr<FrameSink>>& trash;
            ~Collect() { trash = engine.takeGarbage(); }
        } collect{*this, trash};
        return fn();
    }

    // The rest expects the lock to be held.
    bool running() const { return _running; }
    bool stopped() const { return _stopped; }
    void setListeners(std::array<std::shared_ptr<const ListenerRecord>, listenerKindCount> listeners);
    void emit(ListenerKind kind, const char* slot, std::vector<Value> args);
    void emitSlot(ListenerKind kind, int slot, std::vector<Value> args);
    // fn runs on the engine thread with the lock held, unless the engine stopped.
    uint64_t after(int64_t ms, std::function<void()> fn);
    void cancel(uint64_t id) { _scheduler.cancel(id); }
    std::vector<std::shared_ptr<FrameSink>> takeGarbage();
    std::weak_ptr<Engine> weak() const { return _self; }
    // The SIP engine when the configuration file chose it; null on the stand-in. Any thread, no lock.
    std::shared_ptr<SipEngineLoader> sip() const;
    // Whether the SIP engine answers this operation (the rest keeps to the engine's own tables).
    static bool sipHandles(const char* operation);

    Journal& journal() { return _journal; }
    Scheduler& scheduler() { return _scheduler; }
    const Scenario& scenario() const { return _scenario; }
    std::mutex& mutex() { return _mutex; }
    AccountModel& accounts() { return *_accounts; }
    CallModel& calls() { return *_calls; }
    ConferenceModel& conferences() { return *_conferences; }
    PresenceModel& presence() { return *_presence; }
    VideoModel& video() { return *_video; }
    // The account events without one of their own are reported for.
    std::string defaultAccount() const;
    // An account has just become registered: the plans that count from a sign-in start.
    void accountRegistered();

private:
    bool startSip(SipSettings settings);
    void schedulePlans();
    // One presence change, again every `everyMs` of its plan when that is positive.
    void schedulePresenceChange(const PlannedPresence& planned, int64_t delayMs);

    std::mutex _mutex;
    std::weak_ptr<Engine> _self;
    Journal _journal;
    Scheduler _scheduler;
    Scenario _scenario;
    bool _running = false;
    bool _stopped = false;
    std::array<std::shared_ptr<const ListenerRecord>, listenerKindCount> _listeners;
    std::unique_ptr<AccountModel> _accounts;
    std::unique_ptr<CallModel> _calls;
    std::unique_ptr<ConferenceModel> _conferences;
    std::unique_ptr<PresenceModel> _presence;
    std::unique_ptr<VideoModel> _video;
    std::unique_ptr<ControlSocket> _socket;
    mutable std::mutex _sipMutex;
    std::shared_ptr<SipEngineLoader> _sip;
};

} // namespace platform::parlo
