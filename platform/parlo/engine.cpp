/*
 * Runs the engine either on a scenario, whose planned calls, messages and presence changes play
 * out by timer, or on a SIP engine when the configuration selects one. Timed work goes through
 * after(), which takes the engine lock before it runs a job; events leave through emit(), which
 * journals them and pushes them to the callback queue for the listener set for their kind. exit()
 * sets _stopped, which nothing clears again, so a fresh run needs resetCurrent() and then a new
 * engine from current().
 */
#include "platform/parlo/engine.h"

#include "platform/parlo/account_model.h"
#include "platform/parlo/call_model.h"
#include "platform/parlo/callback_queue.h"
#include "platform/parlo/conference_model.h"
#include "platform/parlo/control_socket.h"
#include "platform/parlo/fault_injector.h"
#include "platform/parlo/handle_registry.h"
#include "platform/parlo/presence_model.h"
#include "platform/parlo/sip_engine_loader.h"
#include "platform/parlo/slot_table.h"
#include "platform/parlo/video_model.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform::parlo {

namespace {
std::mutex currentMutex;
std::shared_ptr<Engine> currentEngine;
} // namespace

// The models receive *this while the engine is still being built. Members are initialised in
// declaration order, so a model's constructor may not reach for a model declared after it.
Engine::Engine()
    : _scenario(Scenario::defaults()), _accounts(std::make_unique<AccountModel>(*this)),
      _calls(std::make_unique<CallModel>(*this)), _conferences(std::make_unique<ConferenceModel>(*this)),
      _presence(std::make_unique<PresenceModel>(*this)), _video(std::make_unique<VideoModel>(*this)) {}

// Members are destroyed in reverse order, so the models would go while _scheduler still lived;
// stopping it first prevents jobs from meeting them half gone. After exit() this is the second
// stop for both, so stop() must bear repeating.
Engine::~Engine() {
    _scheduler.stop();
    if (_socket)
        _socket->stop();
}

std::shared_ptr<Engine> Engine::current() {
    std::lock_guard lock(currentMutex);
    if (!currentEngine) {
        currentEngine = std::make_shared<Engine>();
        // Jobs from after() reach the engine through _self; on an engine built without this step
        // they would silently do nothing.
        currentEngine->_self = currentEngine;
    }
    return currentEngine;
}

void Engine::resetCurrent() {
    std::shared_ptr<Engine> engine;
    {
        std::lock_guard lock(currentMutex);
        // Only the swap happens under the lock, so current() can already hand out a new engine
        // while the old one is shutting down.
        engine.swap(currentEngine);
    }
    if (engine)
        engine->exit();
    engine.reset();
    CallbackQueue::instance().reset();
    HandleRegistry::instance().purge();
    FaultInjector::instance().clear();
}

bool Engine::start(const std::string& configPath) {
    std::string error;
    SipSettings sipSettings;
    auto kind = selectEngine(configPath, &sipSettings, &error);
    if (!kind) {
        std::fprintf(stderr, "parlo: the engine does not start: %s\n", error.c_str());
        _journal.note("startFailed", {{"error", error}});
        return false;
    }
    if (*kind == EngineKind::Sip)
        return startSip(std::move(sipSettings));
    auto scenario = Scenario::load(configPath, &error);
    if (!scenario) {
        std::fprintf(stderr, "parlo: the engine does not start: %s\n", error.c_str());
        _journal.note("startFailed", {{"error", error}});
        return false;
    }
    std::string socketPath;
    {
        std::lock_guard lock(_mutex);
        if (_stopped)
            return false;
        // A repeated start succeeds but discards the scenario just loaded; the running one stays.
        if (_running)
            return true;
        _scenario = std::move(*scenario);
        _accounts->loadScenario();
        _video->loadScenario();
        _running = true;
        socketPath = _scenario.controlSocket;
    }
    CallbackQueue::instance().setWaitTimeout(std::chrono::milliseconds(_scenario.waitTimeoutMs));
    _scheduler.setManual(_scenario.manualClock);
    _scheduler.start();
    if (!socketPath.empty()) {
        _socket = std::make_unique<ControlSocket>();
        if (!_socket->start(socketPath))
            std::fprintf(stderr, "parlo: control socket %s not available\n", socketPath.c_str());
    }
    // The delays of the plans count from here, after the clock mode is set and the scheduler
    // started. A control socket that failed to open does not prevent this.
    locked([&] { schedulePlans(); });
    return true;
}

bool Engine::startSip(SipSettings settings) {
    {
        std::lock_guard lock(_mutex);
        if (_stopped)
            return false;
        if (_running)
            return true;
        _running = true;
    }
    {
        // A mutex of its own lets sip() be called whether or not _mutex is held. The loader's
        // constructor must not call sip(), since this lock is not recursive.
        std::lock_guard lock(_sipMutex);
        _sip = std::make_shared<SipEngineLoader>(*this, std::move(settings));
    }
    // Events wake the wait; a time-out would only wake the application's wait worker for nothing.
    CallbackQueue::instance().setWaitTimeout(std::chrono::hours(1));
    // A program that ends without the exit call still gets its waits answered: registered after the
    // bindings' own exit step, this runs before it, and the wait worker that step joins returns at once.
    static bool hooked = false;
    // The flag belongs to the process, not the engine: later engines after resetCurrent() must not
    // register the handler again.
    if (!hooked) {
        hooked = true;
        std::atexit([] { CallbackQueue::instance().stopAll(); });
    }
    _journal.note("sipEngine", nlohmann::json::object());
    return true;
}

std::shared_ptr<SipEngineLoader> Engine::sip() const {
    std::lock_guard lock(_sipMutex);
    return _sip;
}

// Works by exclusion: an operation not named here counts as handled by the SIP engine, so a new
// one that belongs to the engine's own tables must be added.
bool Engine::sipHandles(const char* operation) {
    std::string_view op(operation);
    // the proxies and the texture plug-in's frame road stay with the engine's own tables
    return op != "Client.loadSignals" && op != "set_renderer_frame_callback" &&
           op != "reset_renderer_frame_callback";
}

int32_t Engine::exit() {
    locked([&] {
        // Set before anything is stopped, so that jobs still coming due skip their work and late
        // events are journaled as dropped instead of queued.
        _stopped = true;
        _running = false;
        _video->dropAllSinks();
    });
    // The stops run without _mutex, because jobs from after() need it to finish.
    if (auto loader = sip())
        loader->stop();
    _scheduler.stop();
    if (_socket)
        _socket->stop();
    CallbackQueue::instance().stopAll();
    return 0;
}

void Engine::schedulePlans() {
    for (const auto& planned : _scenario.incomingCalls) {
        after(planned.afterMs, [this, planned] {
            // The account is looked up when the call arrives, not when it is planned, so one added
            // in the meantime is used.
            _calls->incoming(defaultAccount(), planned.from, planned.video, planned.hangUpAfterMs);
        });
    }
    for (const auto& planned : _scenario.messages) {
        if (!planned.afterRegistration)
            after(planned.afterMs,
                  [this, planned] { _presence->incomingMessage(planned.from, planned.body); });
    }
    for (const auto& planned : _scenario.presenceChanges)
        schedulePresenceChange(planned, planned.afterMs);
}

// Nothing marks a plan as used, so each call schedules these messages afresh; two registrations
// deliver them twice.
void Engine::accountRegistered() {
    for (const auto& planned : _scenario.messages) {
        if (planned.afterRegistration)
            after(planned.afterMs,
                  [this, planned] { _presence->incomingMessage(planned.from, planned.body); });
    }
}

void Engine::schedulePresenceChange(const PlannedPresence& planned, int64_t delayMs) {
    after(delayMs, [this, planned] {
        // only subscribers hear of a buddy's change
        if (_presence->subscribed(planned.buddy))
            _presence->buddyChanged(planned.buddy, planned.status, planned.note);
        // Repeats even if nobody was subscribed this time. With afterMs 1000 and everyMs 5000 the
        // change comes due at about 1000, 6000 and 11000 ms.
        if (planned.everyMs > 0)
            schedulePresenceChange(planned, planned.everyMs);
    });
}

void Engine::setListeners(std::array<std::shared_ptr<const ListenerRecord>, listenerKindCount> listeners) {
    _listeners = std::move(listeners);
}

void Engine::emit(ListenerKind kind, const char* slot, std::vector<Value> args) {
    auto index = SlotTable::slotIndex(kind, slot);
    if (!index) {
        std::fprintf(stderr, "parlo: internal: no slot %s\n", slot);
        return;
    }
    emitSlot(kind, *index, std::move(args));
}

void Engine::emitSlot(ListenerKind kind, int slot, std::vector<Value> args) {
    nlohmann::json shown = nlohmann::json::array();
    for (const auto& arg : args)
        shown.push_back(SlotTable::valueToJson(arg));
    const char* slotName = SlotTable::slots(kind).at(static_cast<std::size_t>(slot)).name;
    // Holding a shared copy keeps the record alive for the queued event even if setListeners()
    // replaces it.
    auto listener = _listeners[static_cast<std::size_t>(kind)];
    if (_stopped || !listener) {
        _journal.note("dropped",
                      {{"listener", SlotTable::listenerName(kind)}, {"slot", slotName}, {"args", shown}});
        return;
    }
    _journal.note("event", {{"listener", SlotTable::listenerName(kind)},
                            {"slot", slotName},
                            {"queue", listener->queueId},
                            {"args", shown}});
    CallbackQueue::instance().push({listener, slot, std::move(args)});
}

uint64_t Engine::after(int64_t ms, std::function<void()> fn) {
    // A weak reference, so that a pending job does not keep a discarded engine alive.
    std::weak_ptr<Engine> weak = _self;
    return _scheduler.schedule(ms, [weak, fn = std::move(fn)] {
        auto engine = weak.lock();
        if (!engine)
            return;
        engine->locked([&] {
            if (!engine->_stopped)
                fn();
        });
    });
}

std::vector<std::shared_ptr<FrameSink>> Engine::takeGarbage() {
    return _video->takeGarbage();
}

std::string Engine::defaultAccount() const {
    auto ids = _accounts->list();
    if (ids.empty())
        return "talvano";
    return ids.front();
}

} // namespace platform::parlo
