/*
 * Puts the stack's thread to sleep and wakes it early when there is work. wake() adds to an
 * eventfd, and wait() sleeps either in belle-sip's main loop, where that eventfd is registered as
 * a source, or in a plain poll on it while no loop has been found. attach() finds the loop by
 * going from an account's SIP operation to its stack, through functions looked up in the loaded
 * library. The core's callbacks end in activity(), which ends the sleep and opens a short period
 * in which recentlyActive() holds. detach() has to run while the core still exists, because the
 * loop belongs to the core's stack.
 */
#include "platform/parlo/sip/sip_loop.h"

#include <belle-sip/belle-sip.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform::parlo::sip {

namespace {

// After the stack did something, the core is iterated as often as it asks for a little longer: it
// finishes some of its work (account updates, publications) in the iteration after the event.
constexpr auto activeFor = std::chrono::seconds(3);
// A wait without a limit of ours still ends once an hour.
constexpr int longestSleepMs = 3600 * 1000;

// The library exports, for its own tests, the way from a SIP operation to its stack; none of it is in
// the installed headers, so it is looked up and the loop falls back to plain waits where it is missing.
struct StackLookup {
    // dlsym gives untyped addresses and the casts below are unchecked, so these signatures must
    // match the library's own.
    void* (*accountOp)(const LinphoneProxyConfig*) = nullptr;
    void* (*sipOfOp)(void*) = nullptr;
    belle_sip_stack_t* (*stackOfSip)(void*) = nullptr;

    static const StackLookup& get() {
        // A function-local static: the lookup runs once, even when several threads arrive first
        // together.
        static const StackLookup lookup = [] {
            StackLookup l;
            Dl_info info{};
            // Asks which file linphone_core_iterate was loaded from, so the symbols come from the
            // very copy in use.
            if (dladdr(reinterpret_cast<void*>(&linphone_core_iterate), &info) == 0 || !info.dli_fname)
                return l;
            // RTLD_NOLOAD gives a handle only if the library is already loaded; a second copy
            // would have state of its own.
            void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
            if (!library)
                return l;
            l.accountOp = reinterpret_cast<decltype(l.accountOp)>(dlsym(library, "linphone_proxy_config_get_sal_op"));
            l.sipOfOp = reinterpret_cast<decltype(l.sipOfOp)>(dlsym(library, "sal_op_get_sal"));
            l.stackOfSip = reinterpret_cast<decltype(l.stackOfSip)>(dlsym(library, "sal_get_stack_impl"));
            dlclose(library); // still loaded: the module links it
            return l;
        }();
        return lookup;
    }
    // All three or none: each function takes what the one before it returned.
    bool usable() const { return accountOp && sipOfOp && stackOfSip; }
};

// The user data is the StackLoop that activityCallbacks() stored.
void noteActivity(LinphoneCore* core) {
    LinphoneCoreCbs* cbs = linphone_core_get_current_callbacks(core);
    if (auto* loop = cbs ? static_cast<StackLoop*>(linphone_core_cbs_get_user_data(cbs)) : nullptr)
        loop->activity();
}

} // namespace

// Non-blocking, so that drain() returns at once when the counter is zero.
StackLoop::StackLoop() : _fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StackLoop::~StackLoop() {
    detach();
    if (_fd >= 0)
        close(_fd);
}

// The counter stays readable until drained, so a wake before the wait is not lost, and several
// wakes merge into one.
void StackLoop::wake() {
    uint64_t one = 1;
    // a full counter already wakes the thread
    [[maybe_unused]] auto written = write(_fd, &one, sizeof one);
}

// One read takes the whole count and resets it: after three wakes it reads 3 and the descriptor is
// quiet again.
void StackLoop::drain() {
    uint64_t count = 0;
    [[maybe_unused]] auto read = ::read(_fd, &count, sizeof count);
}

// Drained first, or the descriptor would stay readable and end the next sleep as well.
// BELLE_SIP_CONTINUE keeps the source registered for later wakes.
int StackLoop::onWake(void* self, unsigned int) {
    auto* loop = static_cast<StackLoop*>(self);
    loop->drain();
    belle_sip_main_loop_quit(loop->_loop);
    return BELLE_SIP_CONTINUE;
}

// Can be called again and again: it does nothing once a loop is known, and leaves the fallback in
// place while there is none.
void StackLoop::attach(LinphoneCore* core) {
    if (_loop || !core)
        return;
    const StackLookup& lookup = StackLookup::get();
    if (!lookup.usable())
        return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const bctbx_list_t* configs = linphone_core_get_proxy_config_list(core);
#pragma GCC diagnostic pop
    // Stops at the first account whose operation leads to a main loop; accounts without an
    // operation yet are passed over.
    for (const bctbx_list_t* it = configs; it && !_loop; it = bctbx_list_next(it)) {
        void* op = lookup.accountOp(static_cast<const LinphoneProxyConfig*>(bctbx_list_get_data(it)));
        void* sip = op ? lookup.sipOfOp(op) : nullptr;
        belle_sip_stack_t* stack = sip ? lookup.stackOfSip(sip) : nullptr;
        _loop = stack ? belle_sip_stack_get_main_loop(stack) : nullptr;
    }
    if (!_loop)
        return;
    // The source keeps a bare pointer to this object, so detach() must remove it before the object
    // goes. The timeout of -1 means none.
    _source = belle_sip_socket_source_new(&StackLoop::onWake, this, _fd, BELLE_SIP_EVENT_READ,
                                          static_cast<unsigned int>(-1));
    belle_sip_main_loop_add_source(_loop, _source);
}

// The source leaves the loop before our reference is dropped. The nulls make a second call
// harmless and send wait() back to poll.
void StackLoop::detach() {
    if (_loop && _source)
        belle_sip_main_loop_remove_source(_loop, _source);
    if (_source)
        belle_sip_object_unref(_source);
    _source = nullptr;
    _loop = nullptr;
}

// With a limit of 20 ms both branches sleep at most 20 ms. Without one the main loop sleeps
// 3600000 ms at most, while poll gets -1 and waits for wake() alone.
void StackLoop::wait(std::optional<std::chrono::milliseconds> limit) {
    int ms = limit ? static_cast<int>(limit->count()) : longestSleepMs;
    if (_loop) {
        belle_sip_main_loop_sleep(_loop, ms);
        return;
    }
    // No source runs onWake() here, so the counter is drained by hand.
    pollfd fd{_fd, POLLIN, 0};
    if (poll(&fd, 1, limit ? ms : -1) > 0)
        drain();
}

// Each event moves the end on: events at 0 s and 2 s keep recentlyActive() true until 5 s.
void StackLoop::activity() {
    _activeUntil = std::chrono::steady_clock::now() + activeFor;
    if (_loop)
        belle_sip_main_loop_quit(_loop);
}

bool StackLoop::recentlyActive() const {
    return std::chrono::steady_clock::now() < _activeUntil;
}

// The callbacks hold a bare pointer to this object and must not be called after it is gone. The
// new reference passes to the caller.
LinphoneCoreCbs* StackLoop::activityCallbacks() {
    LinphoneCoreCbs* cbs = linphone_factory_create_core_cbs(linphone_factory_get());
    linphone_core_cbs_set_user_data(cbs, this);
    // Captures nothing, so it converts to each setter's function pointer type; auto... takes
    // whatever follows the core.
    auto noted = [](LinphoneCore* core, auto...) { noteActivity(core); };
    linphone_core_cbs_set_global_state_changed(cbs, noted);
    linphone_core_cbs_set_account_registration_state_changed(cbs, noted);
    linphone_core_cbs_set_call_state_changed(cbs, noted);
    linphone_core_cbs_set_call_created(cbs, noted);
    linphone_core_cbs_set_message_received(cbs, noted);
    linphone_core_cbs_set_message_sent(cbs, noted);
    linphone_core_cbs_set_notify_presence_received(cbs, noted);
    linphone_core_cbs_set_notify_presence_received_for_uri_or_tel(cbs, noted);
    linphone_core_cbs_set_new_subscription_requested(cbs, noted);
    linphone_core_cbs_set_authentication_requested(cbs, noted);
    linphone_core_cbs_set_dtmf_received(cbs, noted);
    linphone_core_cbs_set_refer_received(cbs, noted);
    linphone_core_cbs_set_transfer_state_changed(cbs, noted);
    linphone_core_cbs_set_info_received(cbs, noted);
    linphone_core_cbs_set_subscription_state_changed(cbs, noted);
    linphone_core_cbs_set_notify_received(cbs, noted);
    linphone_core_cbs_set_subscribe_received(cbs, noted);
    linphone_core_cbs_set_publish_state_changed(cbs, noted);
    linphone_core_cbs_set_network_reachable(cbs, noted);
    linphone_core_cbs_set_conference_state_changed(cbs, noted);
    return cbs;
}

} // namespace platform::parlo::sip
