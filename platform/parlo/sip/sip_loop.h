#pragma once

#include "platform/parlo/sip_backend.h"

#include <linphone/core.h>

#include <atomic>
#include <chrono>
#include <optional>

struct belle_sip_main_loop;
struct belle_sip_source;

namespace platform::parlo::sip {

// The stack thread's sleep. Once the stack's own main loop is known the thread sleeps inside it, so it
// wakes only when one of the stack's sockets is readable, the stack's next timer is due, or wake() is
// called; until then (no REGISTER sent yet) it waits on the wake-up descriptor alone.
class StackLoop {
public:
    StackLoop();
    ~StackLoop();
    StackLoop(const StackLoop&) = delete;
    StackLoop& operator=(const StackLoop&) = delete;

    // Any thread: ends the present or next wait.
    void wake();

    // Stack's thread from here on.
    // Looks for the core's main loop (found once the stack has a SIP transaction of its own).
    void attach(LinphoneCore* core);
    // Before the core goes: the main loop goes with it.
    void detach();
    bool attached() const { return _loop != nullptr; }
    // Sleeps at most `limit` (none: only the stack's timers, its sockets or wake() end it).
    void wait(std::optional<std::chrono::milliseconds> limit);
    // Something happened inside the stack (one of its callbacks): the wait ends so that the core's
    // iteration runs at once, and the next waits stay short for a while.
    void activity();
    bool recentlyActive() const;
    // The callbacks that report activity, for the core's callback list.
    LinphoneCoreCbs* activityCallbacks();

private:
    void drain();
    static int onWake(void* self, unsigned int events);

    int _fd = -1;
    belle_sip_main_loop* _loop = nullptr;
    belle_sip_source* _source = nullptr;
    std::chrono::steady_clock::time_point _activeUntil{};
};

// The host as the stack's thread sees it. When the program ends without the exit call the stack still
// ends its calls and registrations, but their events go nowhere: the tables and queues behind the host
// may already be gone by then.
class HostGate : public SipHost {
public:
    explicit HostGate(SipHost& host) : _host(host) {}
    void emit(const char* listener, const char* slot, const nlohmann::json& args) override {
        if (!_closed)
            _host.emit(listener, slot, args);
    }
    void log(const std::string& line, SipLogLevel level = SipLogLevel::info) override { _host.log(line, level); }
    std::shared_ptr<FrameSink> frameSink(const std::string& rendererId) override {
        return _closed ? nullptr : _host.frameSink(rendererId);
    }
    void close() { _closed = true; }

private:
    SipHost& _host;
    std::atomic<bool> _closed{false};
};

} // namespace platform::parlo::sip
