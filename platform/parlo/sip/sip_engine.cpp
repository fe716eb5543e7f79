/*
 * Runs a SIP user agent on one thread of its own, which creates the Linphone core, iterates it and
 * tears it down. Other threads hand operations to call(), which queues them as tasks and waits for
 * a JSON answer; the thread empties the queue before each iteration of the core. The stack's
 * callbacks find the engine through the core's user data, bring the records of calls and accounts
 * up to date and report changes to the host as events. Those records have no lock, since
 * operations and iteration share the thread; the mutex guards the task queue and the quit flag.
 */
#include "platform/parlo/sip/sip_engine.h"

#include "platform/parlo/sip/sip_log.h"
#include "platform/parlo/sip/sip_silence.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <future>

namespace platform::parlo::sip {

namespace {

// Until the stack's main loop is found, its timers are served at SIP's shortest retransmission interval (T1).
constexpr auto idlePeriod = std::chrono::milliseconds(500);
// While calls run or an exchange is under way, as often as the stack's media and ICE expect.
constexpr auto busyPeriod = std::chrono::milliseconds(20);
// Counted from the last finished task, call state change or received message. Within this time the
// loop keeps the 20 ms pace, so the steps that follow a request do not each wait for the slower
// idle period.
constexpr auto busyAfterActivity = std::chrono::seconds(3);
// Measured from the start of one tone to the start of the next: the keys "123" go out at about 0,
// 200 and 400 ms, a little later when the loop's pass falls after the due time.
constexpr auto toneSpacing = std::chrono::milliseconds(200);
// Put in place of the password and hash in the details handed out. Its length is fixed, so it
// tells nothing of the real value's length.
constexpr const char* hidden = "********";

// The media library's SRTP part runs its cipher self-tests at the core's start, and opens and closes the
// system's crypto library (NSS) for each of them: a start that loads, self-tests and unloads NSS's token
// over and over. One context held for the process's life keeps NSS open, so each of those opens is only
// a count. Held read-only, without certificate or module databases, as the SRTP part opens its own; a
// stack built without NSS does not map it, and nothing is done.
void holdCryptoLibrary() {
    // A local static is initialised once in the process, even when several engines start at the
    // same time; later calls do nothing. createCore() calls this before it starts the core, since
    // the self-tests run at that start.
    static const bool held = [] {
        // With RTLD_NOLOAD the call gives a handle only if the library is already in the process,
        // and never loads it.
        void* nss = dlopen("libnss3.so", RTLD_LAZY | RTLD_NOLOAD);
        if (!nss)
            return false;
        using InitContext = void* (*)(const char*, const char*, const char*, const char*, void*, unsigned int);
        // Looked up by name, so this code needs neither the NSS headers nor a link to it. The
        // compiler cannot check the signature declared above against the real one; a missing
        // symbol gives null, and the call is skipped.
        auto init = reinterpret_cast<InitContext>(dlsym(nss, "NSS_InitContext"));
        // readonly, no certificate db, no module db, force open, no root certificates, optimise for space
        constexpr unsigned int flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;
        void* context = init ? init("", "", "", "", nullptr, flags) : nullptr;
        // the library stays mapped: the stack links it
        dlclose(nss);
        return context != nullptr;
    }();
    (void)held;
}

// A std::string must not be built from a null pointer, so a value the stack does not have reads as
// an empty string.
std::string text(const char* s) {
    return s ? s : "";
}

// The stack allocates the text it returns, so it is copied and then freed here. A null address
// gives an empty string.
std::string uriOf(const LinphoneAddress* address) {
    if (!address)
        return {};
    char* uri = linphone_address_as_string_uri_only(address);
    std::string out = text(uri);
    bctbx_free(uri);
    return out;
}

// The codec names the application looks for, by the stack's MIME types.
std::string codecName(const std::string& mime) {
    if (mime == "opus")
        return "Opus";
    if (mime == "PCMA")
        return "G.711a";
    if (mime == "PCMU")
        return "G.711u";
    if (mime == "G722")
        return "G.722";
    return mime;
}

// Binds the port on all IPv4 interfaces, once for UDP and once for TCP, without address reuse, so
// a holder of either makes it taken. Both sockets are closed again for the stack to bind the port:
// the answer describes the moment of the check and reserves nothing.
bool portFree(int port) {
    bool free = true;
    for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
        int fd = socket(AF_INET, type, 0);
        // A socket that cannot be made says nothing about the port, so this type does not count
        // against it.
        if (fd < 0)
            continue;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            free = false;
        close(fd);
    }
    return free;
}

// A port no socket holds, chosen by the system. The stack's own choice of a random port binds with address
// reuse, which the system lets share a port another such socket holds (another SIP program, a registrar
// here): the answers meant for us would go to it.
int freeSipPort() {
    // The system picks a number that is free for UDP only; another program may hold the same
    // number for TCP. portFree() checks both, and a number that fails leads to another try, up to
    // 20. A result of 0 means none was found.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof addr;
        int port = 0;
        // The port in the address is still zero, which asks the system to choose; getsockname()
        // then tells which one it chose.
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
            port = ntohs(addr.sin_port);
        // Has to come before portFree(), which binds the same number itself and would find it
        // taken by this very socket.
        close(fd);
        if (port > 0 && portFree(port))
            return port;
    }
    return 0;
}

// The fallback leaves the choice to the stack and is not a port number, so a caller that wants to
// print the port first checks that it is positive.
int freeSipPortOrRandom() {
    int port = freeSipPort();
    return port > 0 ? port : LC_SIP_TRANSPORT_RANDOM;
}

// Works on a const map, which operator[] cannot, and inserts nothing. A missing key and an empty
// value look the same to the caller.
std::string value(const std::map<std::string, std::string>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
}

// The unsigned char parameter matters: std::isspace is undefined for negative values, which the
// bytes of UTF-8 text can be where char is signed.
std::string trimmed(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() of a reverse iterator points just behind the character found, so the erase starts
    // after the last non-space. For "ab " the search from the end stops at b and the one space
    // goes. A text of spaces alone is already empty here, and nothing more is erased.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// Whether a host name resolves, asked only after the stack's own attempt failed; a resolver that does not
// answer within a second counts as resolving (the failure is then the network's).
bool resolves(const std::string& host) {
    if (host.empty())
        return false;
    // Owned by this function and the thread together. getaddrinfo() cannot be interrupted, so the
    // thread may finish long after this function gave up waiting, and its answer still needs a
    // place to go.
    auto answer = std::make_shared<std::promise<bool>>();
    auto result = answer->get_future();
    std::thread([host, answer] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        addrinfo* found = nullptr;
        bool ok = getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0;
        if (found)
            freeaddrinfo(found);
        answer->set_value(ok);
    }).detach();
    // Bounds the pause: onRegistration() asks from inside the core's iteration, so the engine's
    // thread stands still while it waits here.
    if (result.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
        return true;
    return result.get();
}

// The registration outcome in the texts the application knows.
std::pair<std::string, int> failureText(const LinphoneErrorInfo* info) {
    int code = info ? linphone_error_info_get_protocol_code(info) : 0;
    LinphoneReason reason = info ? linphone_error_info_get_reason(info) : LinphoneReasonUnknown;
    if (code == 401 || code == 407 || code == 403 || reason == LinphoneReasonUnauthorized ||
        reason == LinphoneReasonForbidden)
        return {"ERROR_AUTH", code};
    // Decided by the code alone, before the reason is looked at. onRegistration() sorts out
    // afterwards the 503 that the stack made itself.
    if (code == 503)
        return {"ERROR_SERVICE_UNAVAILABLE", code};
    // Has to come before the network test, whose code == 0 would match as well. Null error info
    // ends here too, as code 0 with an unknown reason; an I/O error with code 0 passes on and
    // becomes ERROR_NETWORK.
    if (reason == LinphoneReasonUnknown && code == 0)
        return {"ERROR_GENERIC", code};
    if (reason == LinphoneReasonIOError || reason == LinphoneReasonNoResponse || code == 408 || code == 0)
        return {"ERROR_NETWORK", code};
    return {"ERROR_GENERIC", code};
}

} // namespace

namespace {

// The engine whose core is up, for a program that ends without the exit call.
std::mutex liveMutex;
// Guarded by liveMutex. It holds one engine, the last whose core came up, and is null when that
// one is destroyed.
SipEngine* liveEngine = nullptr;

// The pointer is copied under the lock and used after it is released, because stopping waits for
// the engine's thread and for the stack to end its calls.
void stopAtExit() {
    SipEngine* engine = nullptr;
    {
        std::lock_guard lock(liveMutex);
        engine = liveEngine;
    }
    if (engine)
        engine->stopForExit();
}

} // namespace

// Returns before the core exists. Operations queued meanwhile wait until run() has made it and
// reaches its loop. The thread starts in the body, once the other members are initialised, because
// run() uses them at once. The host is kept by reference and must outlive the engine.
SipEngine::SipEngine(SipHost& host, SipSettings settings) : _host(host), _settings(std::move(settings)) {
    _thread = std::thread([this] { run(); });
}

// Withdrawn from the exit hook first, so a later exit does not reach a destroyed engine. If
// another engine has taken the place since, its entry stays.
SipEngine::~SipEngine() {
    {
        std::lock_guard lock(liveMutex);
        if (liveEngine == this)
            liveEngine = nullptr;
    }
    stop();
}

// stop() ends calls and registrations, and the callbacks of these still report through _host; the
// host is told to close before that begins.
void SipEngine::stopForExit() {
    _host.close();
    stop();
}

// May run more than once, for example from the exit hook and then from the destructor. After the
// first stop has joined the thread, later calls return at once.
void SipEngine::stop() {
    {
        std::lock_guard lock(_mutex);
        if (_quit && !_thread.joinable())
            return;
        // Set under the mutex that call() holds while it queues, so an operation either sees the
        // flag and answers null, or is queued early enough for run() to carry it out.
        _quit = true;
    }
    _loop.wake();
    // A thread cannot join itself. When the stop comes from the engine's own thread, the loop ends
    // after the present step and the join is left to a later stop() from another thread.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

// Blocks until the engine's thread has answered, so it must not be called on that thread, such as
// from a host event handler that runs there: the task would wait for a loop that is waiting for
// the task. After a stop the answer is null.
json SipEngine::call(const std::string& operation, const json& args) {
    // A promise cannot be copied, so the task captures a shared pointer to it and keeps it alive
    // until the answer is set.
    auto promise = std::make_shared<std::promise<json>>();
    auto answer = promise->get_future();
    {
        std::lock_guard lock(_mutex);
        if (_quit)
            return nullptr;
        _tasks.push_back([this, promise, operation, args] {
            // An exception must end here: past the task it would end the thread, and with it the
            // process. A wrong JSON type, such as a text for "codecId", throws in dispatch(), is
            // logged and becomes a null answer.
            try {
                promise->set_value(dispatch(operation, args));
            } catch (const std::exception& e) {
                _host.log(operation + " failed: " + e.what());
                promise->set_value(nullptr);
            }
        });
    }
    // The loop may be in a wait without a time limit; without the wake the task would lie in the
    // queue and the caller would hang.
    _loop.wake();
    return answer.get();
}

void SipEngine::markActive() {
    _busyUntil = std::chrono::steady_clock::now() + busyAfterActivity;
}

// A call counts until its Released state removes the record, so the quick pace lasts past the
// hang-up, while the stack still exchanges the closing messages.
bool SipEngine::busy() const {
    return !_calls.empty() || std::chrono::steady_clock::now() < _busyUntil || _loop.recentlyActive();
}

void SipEngine::run() {
    // When this fails the loop below runs all the same: operations still get their null answer,
    // and stop() finds a thread to join.
    if (createCore()) {
        // Registered once the stack's own exit steps are: so this one runs before them, while the stack
        // can still end its calls and registrations.
        static bool hooked = false;
        // Guards the static flag as well as liveEngine. An exit handler cannot be taken back, so
        // it is registered once for all engines and looks up the live one when it runs. The guard
        // ends with this block, before _mutex is taken, so the two locks are never held together
        // here.
        std::lock_guard lock(liveMutex);
        liveEngine = this;
        if (!hooked) {
            hooked = true;
            std::atexit(stopAtExit);
        }
    }
    std::unique_lock lock(_mutex);
    while (true) {
        while (!_tasks.empty()) {
            auto task = std::move(_tasks.front());
            _tasks.pop_front();
            // Released while the task runs, so other threads can queue more in the meantime; the
            // task was taken off the queue first. The inner loop then looks again, which empties
            // the queue before the core is iterated.
            lock.unlock();
            task();
            markActive();
            lock.lock();
        }
        // Reached with the queue empty and the lock held since that test. As call() adds nothing
        // once the flag is set, no caller is left waiting for an answer when the loop ends here.
        if (_quit)
            break;
        if (_core) {
            lock.unlock();
            linphone_core_iterate(_core);
            sendDueTone();
            _loop.attach(_core);
            lock.lock();
        }
        // The lock was open during the iteration, so a task or a stop may have come in. It is
        // served at once instead of after a wait.
        if (!_tasks.empty() || _quit)
            continue;
        lock.unlock();
        _loop.wait(waitLimit());
        lock.lock();
    }
    lock.unlock();
    // Runs on the thread that made the core, so the core is created, iterated and destroyed on one
    // thread. The lock is released first, because ending the calls takes time and raises
    // callbacks.
    destroyCore();
}

// Asked before each wait; an empty result means no time limit. The busy test comes first: a call
// keeps the 20 ms pace even when the stack's main loop is attached. An idle core gets 500 ms
// without that loop and no limit with it.
std::optional<std::chrono::milliseconds> SipEngine::waitLimit() const {
    if (!_core)
        return std::nullopt; // nothing but tasks to wait for
    if (busy())
        return busyPeriod;
    // The stack's own main loop knows its next timer; until it is found, its timers are served this often.
    return _loop.attached() ? std::nullopt : std::optional(idlePeriod);
}

bool SipEngine::createCore() {
    LinphoneFactory* factory = linphone_factory_get();
    std::string dir = _settings.profileDir + "/sip-stack";
    // Makes the last level only, so the profile folder must exist. The result is not tested,
    // because from the second start on the folder is already there. The mode keeps other users of
    // the system out.
    mkdir(dir.c_str(), 0700);
    // the stack appends its file names to these as they are: without the slash its files land beside the folder
    linphone_factory_set_data_dir(factory, (dir + "/").c_str());
    linphone_factory_set_config_dir(factory, (dir + "/").c_str());
    // Set before the core is made, so that messages from its creation reach the host's log too.
    logTo(&_host, _settings.logLevel);

    holdCryptoLibrary();
    // A configuration without a file: nothing of it, credentials least of all, reaches the disk.
    LinphoneConfig* config = linphone_config_new(nullptr);
    linphone_config_set_int(config, "sip", "auto_net_state_mon", 0);
    linphone_config_set_int(config, "sip", "use_ipv6", 0);
    linphone_config_set_int(config, "sip", "guess_hostname", 1);
    linphone_config_set_int(config, "sip", "register_only_when_network_is_up", 0);
    linphone_config_set_int(config, "video", "capture", 0);
    linphone_config_set_int(config, "video", "display", 0);
    linphone_config_set_int(config, "sound", "echocancellation", 0);
    linphone_config_set_int(config, "misc", "enable_call_ringback_tone", 0);
    // No call history (the engine keeps its own calls) and no ZRTP secrets (calls offer no ZRTP): the
    // stack would otherwise open the ZRTP one at its start and again for every call. Its chat rooms and
    // friends need its main database.
    linphone_config_set_string(config, "storage", "call_logs_db_uri", "null");
    linphone_config_set_string(config, "storage", "zrtp_secrets_db_uri", "null");
    linphone_config_set_string(config, "misc", "uuid", "0");
    _core = linphone_factory_create_core_with_config_3(factory, config, nullptr);
    linphone_config_unref(config);
    if (!_core) {
        _host.log("the SIP stack's core cannot be made");
        return false;
    }
    // Set before the callbacks are added, because each of them finds its engine through this
    // pointer.
    linphone_core_set_user_data(_core, this);
    LinphoneCoreCbs* cbs = linphone_factory_create_core_cbs(factory);
    linphone_core_cbs_set_call_state_changed(cbs, &SipEngine::onCallState);
    linphone_core_cbs_set_message_received(cbs, &SipEngine::onMessage);
    linphone_core_cbs_set_transfer_state_changed(cbs, &SipEngine::onTransferState);
    linphone_core_cbs_set_notify_received(cbs, &SipEngine::onNotify);
    linphone_core_cbs_set_subscription_state_changed(cbs, &SipEngine::onSubscriptionState);
    linphone_core_cbs_set_publish_state_changed(cbs, &SipEngine::onPublishState);
    // Added before the core starts, so events raised during the start are not missed. The core
    // holds its own reference to the callbacks, and ours is dropped right after.
    linphone_core_add_callbacks(_core, cbs);
    linphone_core_cbs_unref(cbs);
    LinphoneCoreCbs* activity = _loop.activityCallbacks();
    linphone_core_add_callbacks(_core, activity);
    linphone_core_cbs_unref(activity);

    linphone_core_set_user_agent(_core, "Talvano", "1");
    // a port of its own for every call's audio: the stack's fixed default clashes with any other engine here
    linphone_core_set_audio_port(_core, -1);
    linphone_core_enable_ipv6(_core, FALSE);
    linphone_core_enable_video_capture(_core, FALSE);
    linphone_core_enable_video_display(_core, FALSE);
    // Digits travel as telephone events in the audio stream and not as SIP INFO requests. With one
    // way switched on and the other off, a key arrives once.
    linphone_core_set_use_rfc2833_for_dtmf(_core, TRUE);
    linphone_core_set_use_info_for_dtmf(_core, FALSE);
    // incoming calls ring on the ringing device with the stack's own ring
    linphone_core_set_ring(_core, (text(linphone_factory_get_ring_resources_dir(factory)) + "/oldphone-mono.wav").c_str());
    linphone_core_set_ringback(_core, nullptr);
    if (_settings.audioFiles) {
        // no sound card: the far end hears silence, what it sends goes nowhere
        linphone_core_set_use_files(_core, TRUE);
        const std::string silence = silenceFile(dir);
        // An empty path is passed as null, since the stack would otherwise take it for the name of
        // a file.
        linphone_core_set_play_file(_core, silence.empty() ? nullptr : silence.c_str());
        linphone_core_set_record_file(_core, nullptr);
    }
    // Calls offer no media encryption. (The stack still makes a ZRTP context for every audio stream, for a
    // far end that starts ZRTP; this list does not change that.)
    bctbx_list_t* encryptions =
        bctbx_list_append(nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(LinphoneMediaEncryptionNone)));
    linphone_core_set_supported_media_encryptions(_core, encryptions);
    // The list's one entry is an enum value cast to a pointer and not an object, so only the list
    // itself is freed.
    bctbx_list_free(encryptions);
    linphone_core_add_content_type_support(_core, "text/plain");
    linphone_core_add_content_type_support(_core, "application/file-transfer");

    // No SIP socket until an account names its port.
    LinphoneTransports* transports = linphone_factory_create_transports(factory);
    // All three stay closed here; addAccount() opens the one the settings name.
    linphone_transports_set_udp_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_tcp_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_tls_port(transports, LC_SIP_TRANSPORT_DISABLED);
    linphone_core_set_transports(_core, transports);
    linphone_transports_unref(transports);

    if (linphone_core_start(_core) != 0) {
        _host.log("the SIP stack does not start");
        linphone_core_unref(_core);
        // dispatch(), waitLimit() and destroyCore() test for null: without a core, operations
        // answer null, the loop waits for tasks alone and there is nothing to tear down.
        _core = nullptr;
        return false;
    }
    // The stack's own network monitoring and its wait for the network are off in the configuration
    // above, so it has to be told that it may send.
    linphone_core_set_network_reachable(_core, TRUE);
    setUpVideo();

    bctbx_list_t* types = linphone_core_get_audio_payload_types(_core);
    // The order at this moment gives each codec its number for the application: position plus one.
    // setActiveCodecs() reorders the core's list but not this copy, so the numbers hold for the
    // engine's life. Each entry carries a reference, released in destroyCore().
    for (bctbx_list_t* it = types; it; it = bctbx_list_next(it)) {
        auto* type = static_cast<LinphonePayloadType*>(bctbx_list_get_data(it));
        _codecs.push_back(linphone_payload_type_ref(type));
    }
    bctbx_list_free(types); // its elements are the core's
    return true;
}

void SipEngine::destroyCore() {
    if (!_core)
        return;
    endPresence("");
    _loop.detach();
    // Ends the calls and unregisters; the callbacks meanwhile still find their records.
    linphone_core_stop(_core);
    dropConferences();
    // Calls that reached the Released state during the stop have removed their own records. What
    // is left still holds the reference taken in adopt().
    for (auto& [id, call] : _calls)
        linphone_call_unref(call.call);
    _calls.clear();
    _callOrder.clear();
    for (auto* codec : _codecs)
        linphone_payload_type_unref(codec);
    _codecs.clear();
    for (auto& [id, account] : _accounts) {
        // The user data points into _accounts, which is about to be cleared. With null there, a
        // late registration event finds no record and is dropped.
        linphone_account_set_user_data(account.account, nullptr);
        if (account.auth)
            linphone_auth_info_unref(account.auth);
        linphone_account_unref(account.account);
    }
    _accounts.clear();
    _accountOrder.clear();
    linphone_core_set_user_data(_core, nullptr);
    linphone_core_unref(_core);
    _core = nullptr;
    // The log would otherwise keep a pointer to a host that may go away once the engine is gone.
    logTo(nullptr, _settings.logLevel);
}

// Null before the user data is set and after it is cleared at the end; the callbacks test for that
// and return.
SipEngine* SipEngine::of(LinphoneCore* core) {
    return static_cast<SipEngine*>(linphone_core_get_user_data(core));
}

// ---- operations

json SipEngine::dispatch(const std::string& op, const json& a) {
    if (!_core)
        return nullptr;
    // The groups are asked in turn, and an empty optional means the name is not theirs. A JSON
    // null inside the optional is an answer and ends the search, so an operation without a result
    // must return that and not an empty optional.
    if (auto answer = conferenceOp(op, a))
        return *answer;
    // A missing key reads as an empty string. A value of another type throws, which call() turns
    // into a null answer.
    auto str = [&](const char* key) { return a.value(key, std::string()); };
    if (auto r = presenceOp(op, a))
        return *r;
    if (auto r = deviceOp(op, a))
        return *r;
    if (auto r = videoOp(op, a))
        return *r;
    if (op == "ConfigurationController.getAccountTemplate") {
        if (str("type") != "SIP")
            return json::object();
        // Flags and numbers are texts as well, because the details travel as a map of strings:
        // addAccount() compares keep-alive with "true", and localPort() parses the port.
        return {{"Account.type", "SIP"},
                {"Account.alias", ""},
                {"Account.displayName", ""},
                {"Account.enable", "true"},
                {"Account.username", ""},
                {"Account.hostname", ""},
                {"Account.password", ""},
                {"Account.routeset", ""},
                {"Account.hash", ""},
                {"Account.localPort", "5060"},
                {"Account.upnpEnabled", "false"},
                {"Account.presencePublishSupported", "true"},
                {"Account.presenceSubscribeSupported", "true"},
                {"Account.presenceEnabled", "true"},
                {"Account.allowIPAutoRewrite", "true"},
                {"Account.keepAliveEnabled", "true"},
                {"Account.keepAliveInterval", "30"},
                {"SRTP.keyExchange", ""}};
    }
    if (op == "ConfigurationController.addAccount")
        return addAccount(a.value("details", std::map<std::string, std::string>()), str("accountId"));
    if (op == "ConfigurationController.removeAccount") {
        removeAccount(str("accountId"));
        return nullptr;
    }
    if (op == "ConfigurationController.getAccountList")
        return _accountOrder;
    if (op == "ConfigurationController.getAccountDetails") {
        auto it = _accounts.find(str("accountId"));
        if (it == _accounts.end())
            return json::object();
        // A copy, so the masking and the added status change the answer and not the stored
        // details.
        auto details = it->second.details;
        for (auto& [key, v] : details) {
            if (key == "Account.password" || key == "Account.hash")
                v = hidden;
        }
        details["Account.registrationStatus"] = it->second.state;
        return details;
    }
    if (op == "ConfigurationController.sendRegister") {
        setRegistering(str("accountId"), a.value("enable", false));
        return nullptr;
    }
    // Does the same as sendRegister; only the name of the flag differs. In both, a missing flag
    // means unregister.
    if (op == "ConfigurationController.setAccountActive") {
        setRegistering(str("accountId"), a.value("active", false));
        return nullptr;
    }
    if (op == "ConfigurationController.applicationProxy")
        return _settings.applicationProxy;
    if (op == "ConfigurationController.getCodecList") {
        json ids = json::array();
        // Numbers start at 1, so three codecs give 1, 2 and 3, and 0 stays the mark of a missing
        // number for codecDetails().
        for (std::size_t i = 0; i < _codecs.size(); ++i)
            ids.push_back(i + 1);
        return ids;
    }
    if (op == "ConfigurationController.getCodecDetails")
        return codecDetails(a.value("codecId", 0u));
    if (op == "ConfigurationController.setActiveCodecList") {
        setActiveCodecs(a.value("codecIds", std::vector<uint32_t>()));
        return nullptr;
    }
    if (op == "ConfigurationController.sendTextMessage")
        return sendMessage(str("to"), a.value("content", std::map<std::string, std::string>()));

    if (op == "CallController.placeCallWithMedia")
        return placeCall(str("accountId"), str("uri"), a.value("media", json::array()));
    if (op == "CallController.getCallList") {
        json ids = json::array();
        // at() relies on both containers holding the same calls: adopt() adds to both, and the
        // Released state removes from both.
        for (const auto& id : _callOrder) {
            if (_calls.at(id).accountId == str("accountId"))
                ids.push_back(id);
        }
        return ids;
    }
    if (op == "CallController.getCallDetails") {
        Call* c = callById(str("callId"));
        return c ? callDetails(*c) : json::object();
    }
    if (op == "CallController.currentMediaList") {
        Call* c = callById(str("callId"));
        return c ? mediaList(*c) : json::array();
    }
    if (op == "CallController.acceptWithMedia") {
        Call* c = callById(str("callId"));
        // An ended call keeps its record until the stack releases it, so finding the record is not
        // enough. Only a call that came in can be accepted.
        if (!c || c->ended || linphone_call_get_dir(c->call) != LinphoneCallIncoming)
            return false;
        LinphoneCallParams* params = linphone_core_create_call_params(_core, c->call);
        setVideoParams(params, a.value("media", json::array()));
        bool ok = linphone_call_accept_with_params(c->call, params) == 0;
        linphone_call_params_unref(params);
        return ok;
    }
    if (op == "CallController.hangUp") {
        Call* c = callById(str("id"));
        if (!c || c->ended)
            return false;
        // A call that is still ringing here is declined, so the caller learns it was refused; in
        // any other state the call is terminated.
        if (linphone_call_get_state(c->call) == LinphoneCallIncomingReceived)
            return linphone_call_decline(c->call, LinphoneReasonDeclined) == 0;
        return linphone_call_terminate(c->call) == 0;
    }
    if (op == "CallController.hold" || op == "CallController.unhold") {
        Call* c = callById(str("id"));
        if (!c || c->ended)
            return false;
        return (op == "CallController.hold" ? linphone_call_pause(c->call) : linphone_call_resume(c->call)) == 0;
    }
    if (op == "CallController.playDTMF") {
        // A new sequence of the stack cancels the one still going out: keys pressed in quick
        // succession would be lost, so they go one by one from our own queue.
        if (linphone_core_get_current_call(_core))
            _tonesPending += str("keys");
        // Sends the first key at once when the last tone's gap is over; the loop sends the rest.
        // Keys pressed without a current call were not queued.
        sendDueTone();
        return nullptr;
    }
    if (auto answer = callRoadOp(op, a))
        return *answer;
    // Not served by this engine yet: the zero answer.
    return nullptr;
}

// The engine's port setting decides first: 0 asks for any free port, a positive number is used as
// it is, without a check, and a negative one leaves the choice to the account's own details.
int SipEngine::localPort(const std::map<std::string, std::string>& details) const {
    if (_settings.port == 0)
        return freeSipPortOrRandom();
    if (_settings.port > 0)
        return _settings.port;
    int port = 0;
    try {
        // std::stoi throws on an empty text or one without a leading number, which ends as 0 and
        // so as a free port. "70000" parses but lies above 65535 and ends the same way.
        port = std::stoi(value(details, "Account.localPort"));
    } catch (const std::exception&) {
        port = 0;
    }
    if (port <= 0 || port > 65535)
        return freeSipPortOrRandom();
    if (!portFree(port)) {
        int free = freeSipPortOrRandom();
        _host.log("local SIP port " + std::to_string(port) + " is taken; a free one is used instead" +
                  (free > 0 ? " (" + std::to_string(free) + ")" : std::string()));
        return free;
    }
    return port;
}

json SipEngine::addAccount(const std::map<std::string, std::string>& details, const std::string& id) {
    // An empty string is the answer for every refusal in this method; success answers with the id
    // itself. An id in use is refused, so an existing account is not overwritten.
    if (id.empty() || _accounts.count(id))
        return "";
    std::string user = trimmed(value(details, "Account.username"));
    std::string host = trimmed(value(details, "Account.hostname"));
    std::string password = trimmed(value(details, "Account.password"));
    std::string routeset = trimmed(value(details, "Account.routeset"));
    if (user.empty() || host.empty())
        return "";
    addSecret(password);

    LinphoneFactory* factory = linphone_factory_get();
    LinphoneTransports* transports = linphone_factory_create_transports(factory);
    int port = localPort(details);
    // The ports belong to the core and not to the account. A transport setting other than these
    // three names leaves every one of them disabled.
    linphone_transports_set_udp_port(transports, _settings.transport == "udp" ? port : LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_tcp_port(transports, _settings.transport == "tcp" ? port : LC_SIP_TRANSPORT_DISABLED);
    linphone_transports_set_tls_port(transports, _settings.transport == "tls" ? port : LC_SIP_TRANSPORT_DISABLED);
    linphone_core_set_transports(_core, transports);
    linphone_transports_unref(transports);
    // This too applies to the whole core, so the account added last decides it for all. Only the
    // exact text "true" switches it on.
    linphone_core_enable_keep_alive(_core, value(details, "Account.keepAliveEnabled") == "true");

    LinphoneAddress* identity = linphone_factory_create_address(factory, ("sip:" + user + "@" + host).c_str());
    if (!identity) {
        _host.log("account " + id + ": not a SIP address: " + user + "@" + host);
        return "";
    }
    const std::string transportParam = ";transport=" + _settings.transport;
    LinphoneAccountParams* params = linphone_core_create_account_params(_core);
    linphone_account_params_set_identity_address(params, identity);
    linphone_address_unref(identity);
    // The route set is the outbound proxy: the stack sends every request, REGISTER too, to its server address.
    std::string server = "sip:" + host + transportParam;
    if (!routeset.empty()) {
        // rfind() from position 0 tests how the text starts. With the transport "udp",
        // "proxy:5080" becomes "sip:proxy:5080;transport=udp"; a route that names its own scheme
        // or transport keeps it.
        server = routeset.rfind("sip:", 0) == 0 || routeset.rfind("sips:", 0) == 0 ? routeset : "sip:" + routeset;
        if (server.find(";transport=") == std::string::npos)
            server += transportParam;
    }
    linphone_account_params_set_server_addr(params, server.c_str());
    if (!routeset.empty()) {
        std::string route = routeset.rfind("sip:", 0) == 0 || routeset.rfind("sips:", 0) == 0 ? routeset
                                                                                            : "sip:" + routeset;
        if (route.find(";transport=") == std::string::npos)
            route += transportParam;
        // A route that does not parse is left out, and the account is still made with the server
        // address set above.
        if (LinphoneAddress* proxy = linphone_factory_create_address(factory, route.c_str())) {
            bctbx_list_t* routes = bctbx_list_append(nullptr, proxy);
            linphone_account_params_set_routes_addresses(params, routes);
            bctbx_list_free(routes);
            linphone_address_unref(proxy);
        }
    }
    // The sign-in domain is the realm the PBX challenges in: with it known, the stack answers the next
    // request's challenge ahead from the one it already has for that realm and user, instead of a 401/407
    // round trip before every call. A PBX with another realm just keeps challenging as before.
    linphone_account_params_set_realm(params, host.c_str());
    // Adding an account sends no REGISTER; setRegistering() turns this on when the application
    // asks.
    linphone_account_params_set_register_enabled(params, FALSE);
    linphone_account_params_set_publish_enabled(params, FALSE);
    LinphoneAccount* account = linphone_core_create_account(_core, params);
    linphone_account_params_unref(params);
    LinphoneAccountCbs* cbs = linphone_factory_create_account_cbs(factory);
    linphone_account_cbs_set_registration_state_changed(cbs, &SipEngine::onRegistration);
    // Added before the account joins the core. The account's user data is still unset then, so
    // events that come before the record exists are ignored by onRegistration().
    linphone_account_add_callbacks(account, cbs);
    linphone_account_cbs_unref(cbs);
    if (linphone_core_add_account(_core, account) != 0) {
        linphone_account_unref(account);
        return "";
    }
    linphone_core_set_default_account(_core, account);

    Account& stored = _accounts[id];
    stored.id = id;
    stored.details = details;
    stored.details["Account.id"] = id;
    stored.account = account;
    // Elements of a std::map keep their address while others are added or removed, so this pointer
    // holds until the record itself is erased. Whoever erases it must clear the user data first.
    linphone_account_set_user_data(account, &stored);
    // Kept in memory only: the stack's configuration has no file.
    stored.auth = linphone_factory_create_auth_info(factory, user.c_str(), nullptr, password.c_str(), nullptr,
                                                    nullptr, host.c_str());
    // Registration is still off at this point, so the credentials are in place before the first
    // challenge can come.
    linphone_core_add_auth_info(_core, stored.auth);
    _accountOrder.push_back(id);
    _host.emit("configuration", "accountsChanged", json::array());
    return id;
}

void SipEngine::removeAccount(const std::string& id) {
    auto it = _accounts.find(id);
    if (it == _accounts.end())
        return;
    endPresence(id);
    Account& account = it->second;
    // Cleared before the removal, so registration events it causes no longer reach a record that
    // is about to be erased.
    linphone_account_set_user_data(account.account, nullptr);
    linphone_core_remove_account(_core, account.account);
    linphone_account_unref(account.account);
    if (account.auth) {
        linphone_core_remove_auth_info(_core, account.auth);
        linphone_auth_info_unref(account.auth);
    }
    _accounts.erase(it);
    _accountOrder.erase(std::remove(_accountOrder.begin(), _accountOrder.end(), id), _accountOrder.end());
    _host.emit("configuration", "accountsChanged", json::array());
}

void SipEngine::setRegistering(const std::string& id, bool enabled) {
    auto it = _accounts.find(id);
    if (it == _accounts.end()) {
        // The operation itself answers null in any case, so an unknown account is reported by the
        // same event that carries real registration results.
        _host.emit("configuration", "registrationStateChanged", {id, "ERROR_GENERIC", 404, "no such account"});
        return;
    }
    // Comes before registration is switched off, while the account can still send its last
    // presence requests.
    if (!enabled)
        endPresence(id, true);
    // The account hands out its parameters read-only, so they are cloned, changed and set again.
    // The clone is released once the account has taken it.
    LinphoneAccountParams* params = linphone_account_params_clone(linphone_account_get_params(it->second.account));
    linphone_account_params_set_register_enabled(params, enabled ? TRUE : FALSE);
    linphone_account_set_params(it->second.account, params);
    linphone_account_params_unref(params);
    // Asks for a REGISTER even if registration was already on, so enabling an account twice renews
    // it.
    if (enabled)
        linphone_account_refresh_register(it->second.account);
}

SipEngine::Account* SipEngine::accountOf(LinphoneAccount* account) {
    return static_cast<Account*>(linphone_account_get_user_data(account));
}

void SipEngine::onRegistration(LinphoneAccount* account, LinphoneRegistrationState state, const char* message) {
    SipEngine* self = of(linphone_account_get_core(account));
    Account* stored = self ? self->accountOf(account) : nullptr;
    if (!stored)
        return;
    std::string stateText;
    int code = 0;
    switch (state) {
    case LinphoneRegistrationOk:
        stateText = "REGISTERED";
        code = 200;
        break;
    case LinphoneRegistrationProgress:
        stateText = "TRYING";
        break;
    case LinphoneRegistrationCleared:
        stateText = "UNREGISTERED";
        code = 200;
        break;
    case LinphoneRegistrationFailed: {
        const LinphoneErrorInfo* info = linphone_account_get_error_info(account);
        std::tie(stateText, code) = failureText(info);
        // the stack answers a transport failure itself with "503 io error"; a server's own 503 keeps its text
        bool local = info && text(linphone_error_info_get_phrase(info)) == "io error";
        // The name is looked up only for failures that may be ours. A refusal such as 403 proves
        // that the server was reached, and the lookup can hold up the thread for a second.
        if (stateText == "ERROR_NETWORK" || local) {
            const LinphoneAccountParams* params = linphone_account_get_params(account);
            const LinphoneAddress* server = params ? linphone_account_params_get_server_address(params) : nullptr;
            stateText = server && !resolves(text(linphone_address_get_domain(server))) ? "ERROR_HOST" : "ERROR_NETWORK";
        }
        self->_host.log("registration of " + stored->id + " failed: " + std::to_string(code) + " " +
                        (info ? text(linphone_error_info_get_phrase(info)) : std::string()) + " (" +
                        (info ? std::to_string(static_cast<int>(linphone_error_info_get_reason(info))) : "") + ")");
        break;
    }
    default:
        return; // a refresh keeps the state
    }
    // Periodic renewals end in the same state again and are not repeated to the application.
    // TRYING is reported each time; since it replaces the stored state, the result after it is
    // reported even if it equals the one before.
    if (stateText == stored->state && stateText != "TRYING")
        return;
    stored->state = stateText;
    self->_host.emit("configuration", "registrationStateChanged",
                     {stored->id, stateText, code, std::string(message ? message : "")});
}

json SipEngine::codecDetails(uint32_t id) const {
    if (id == 0 || id > _codecs.size())
        return json::object();
    LinphonePayloadType* type = _codecs[id - 1];
    return {{"CodecInfo.name", codecName(text(linphone_payload_type_get_mime_type(type)))},
            {"CodecInfo.type", "AUDIO"},
            {"CodecInfo.sampleRate", std::to_string(linphone_payload_type_get_clock_rate(type))},
            {"CodecInfo.bitrate", std::to_string(linphone_payload_type_get_normal_bitrate(type))}};
}

// The order of the numbers is the order of preference; unknown and repeated ones are dropped. With
// three codecs, {3, 1, 3, 99} enables 3 and then 1 and disables 2. An empty list disables all of
// them.
void SipEngine::setActiveCodecs(const std::vector<uint32_t>& ids) {
    std::vector<LinphonePayloadType*> order;
    for (uint32_t id : ids) {
        if (id >= 1 && id <= _codecs.size() && std::find(order.begin(), order.end(), _codecs[id - 1]) == order.end())
            order.push_back(_codecs[id - 1]);
    }
    bctbx_list_t* list = nullptr;
    for (auto* type : order) {
        linphone_payload_type_enable(type, TRUE);
        list = bctbx_list_append(list, type);
    }
    // The codecs not chosen are disabled and put at the end instead of being left out, so the core
    // is given the complete list each time.
    for (auto* type : _codecs) {
        if (std::find(order.begin(), order.end(), type) == order.end()) {
            linphone_payload_type_enable(type, FALSE);
            list = bctbx_list_append(list, type);
        }
    }
    linphone_core_set_audio_payload_types(_core, list);
    bctbx_list_free(list);
}

// ---- calls

SipEngine::Call* SipEngine::callById(const std::string& id) {
    auto it = _calls.find(id);
    return it == _calls.end() ? nullptr : &it->second;
}

SipEngine::Call* SipEngine::callOf(LinphoneCall* call) {
    // Comparing pointers is enough: each record holds a reference to its call, so the address
    // cannot pass to another call while the record exists.
    for (auto& [id, c] : _calls) {
        if (c.call == call)
            return &c;
    }
    return nullptr;
}

SipEngine::Call& SipEngine::adopt(LinphoneCall* call) {
    // Counts up for the engine's life, so the number of a finished call is not given to a new one.
    // The reference taken below is released in the Released state, or in destroyCore() if that
    // state never came.
    std::string id = std::to_string(++_nextCall);
    Call& c = _calls[id];
    c.id = id;
    c.call = linphone_call_ref(call);
    // A first assumption, the oldest account. It stands for calls that come in; placeCall()
    // replaces it with the account the caller named.
    c.accountId = _accountOrder.empty() ? "talvano" : _accountOrder.front();
    _callOrder.push_back(id);
    return c;
}

json SipEngine::placeCall(const std::string& accountId, const std::string& uri, const json& media) {
    auto account = _accounts.find(accountId);
    if (account == _accounts.end())
        return "";
    LinphoneAddress* to = linphone_core_interpret_url(_core, uri.c_str());
    if (!to) {
        _host.log("not a SIP address to call: " + uri);
        return "";
    }
    LinphoneCallParams* params = linphone_core_create_call_params(_core, nullptr);
    setVideoParams(params, media);
    LinphoneCall* call = linphone_core_invite_address_with_params(_core, to, params);
    linphone_call_params_unref(params);
    linphone_address_unref(to);
    if (!call)
        return "";
    // The stack can report the new call's first state while the invite is still running, and
    // onCallState() has then adopted it. Adopting it again would give one call two ids.
    Call* c = callOf(call);
    if (!c)
        c = &adopt(call);
    c->accountId = accountId;
    return c->id;
}

json SipEngine::callDetails(const Call& c) const {
    const LinphoneAddress* remote = linphone_call_get_remote_address(c.call);
    std::string peer = text(remote ? linphone_address_get_username(remote) : nullptr);
    // An address without a user part is shown as its whole URI.
    if (peer.empty())
        peer = uriOf(remote);
    std::string codec;
    if (const LinphoneCallParams* current = linphone_call_get_current_params(c.call)) {
        if (LinphonePayloadType* type = linphone_call_params_get_used_audio_payload_type(current))
            codec = text(linphone_payload_type_get_mime_type(type));
    }
    auto flag = [](bool b) { return b ? "true" : "false"; };
    json details = {{"CALL_ID", c.id},
            {"CALL_STATE", c.state},
            {"CALL_TYPE", linphone_call_get_dir(c.call) == LinphoneCallIncoming ? "0" : "1"},
            {"PEER_NUMBER", peer},
            {"ACCOUNTID", c.accountId},
            {"VIDEO_SOURCE", ""},
            {"VIDEO_MUTED", "false"},
            {"IS_A_C_D", "false"},
            {"AUDIO_MUTED", flag(linphone_call_get_microphone_muted(c.call))},
            {"AUDIO_PLAYING", "true"},
            {"AUDIO_ONLY", "true"},
            {"TRANSFERRING", "false"},
            {"AUDIO_CODEC", codec},
            {"CONF_ID", ""},
            {"IS_VIDEO_RECEIVING", "false"},
            {"DESKTOP_SHARING", "none"},
            {"IS_RECORDING", "false"}};
    addCallRoadDetails(c, details);
    addVideoDetails(c, details);
    return details;
}

void SipEngine::setState(Call& c, const std::string& state, int code) {
    // Stored before the event goes out, so call details asked for because of the event show the
    // new state.
    c.state = state;
    _host.emit("call", "callStateChanged", {c.accountId, c.id, state, code});
}

void SipEngine::onCallState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state, const char*) {
    SipEngine* self = of(core);
    if (!self)
        return;
    self->markActive();
    Call* c = self->callOf(call);
    if (!c) {
        // A closing state of a call without a record is ignored; adopting it would bring a
        // finished call back under a new id.
        if (state == LinphoneCallReleased || state == LinphoneCallEnd || state == LinphoneCallError)
            return;
        c = &self->adopt(call);
    }
    // These run before the switch, while the record surely exists: its Released case erases it.
    self->callRoadState(*c, state);
    self->videoCallState(*c, state);
    self->conferenceVideoCallState(*c, state);
    switch (state) {
    case LinphoneCallIncomingReceived: {
        std::string from = uriOf(linphone_call_get_remote_address(call));
        self->_host.emit("call", "incomingCall", {c->accountId, c->id, from});
        self->_host.emit("call", "incomingCallWithMedia", {c->accountId, c->id, from, self->mediaList(*c)});
        // Comes after the two events that announce the call, so the application knows the id
        // before its first state change.
        self->setState(*c, "INCOMING", 0);
        break;
    }
    case LinphoneCallOutgoingInit:
        self->setState(*c, "CONNECTING", 0);
        break;
    case LinphoneCallOutgoingRinging:
    case LinphoneCallOutgoingEarlyMedia:
        // Ringing and early media can follow each other or repeat; only the first is reported,
        // with 180 or 183 depending on which it was.
        if (c->state != "RINGING")
            self->setState(*c, "RINGING", state == LinphoneCallOutgoingRinging ? 180 : 183);
        break;
    case LinphoneCallConnected:
        // An answered incoming call passes through CONNECTING, so both directions reach CURRENT
        // from the same state. An outgoing call had it at its start.
        if (c->state == "INCOMING")
            self->setState(*c, "CONNECTING", 0);
        self->setState(*c, "CURRENT", 200);
        break;
    case LinphoneCallStreamsRunning:
        // Running streams are news only after a hold, since the Connected state has already
        // reported CURRENT. UNHOLD marks the change, and CURRENT is the state that remains.
        if (c->held) {
            c->held = false;
            self->setState(*c, "UNHOLD", 0);
            self->setState(*c, "CURRENT", 0);
        }
        break;
    case LinphoneCallPaused:
        if (!c->held) {
            c->held = true;
            self->setState(*c, "HOLD", 0);
        }
        break;
    case LinphoneCallPausedByRemote:
        self->_host.emit("call", "peerHold", {c->id, true});
        break;
    case LinphoneCallEnd:
    case LinphoneCallError: {
        // A call can pass through both Error and End; the first one reports the outcome and the
        // second is ignored.
        if (c->ended)
            break;
        c->ended = true;
        const LinphoneErrorInfo* info = linphone_call_get_error_info(call);
        int code = info ? linphone_error_info_get_protocol_code(info) : 0;
        LinphoneReason reason = linphone_call_get_reason(call);
        std::string final = "HANGUP";
        // Busy comes first because it can arrive as an error too, and would then be reported as
        // FAILURE. A declined call gives HANGUP with 603 in either state, another error gives
        // FAILURE with the code from the stack, and a normal end gives HANGUP with 0.
        if (reason == LinphoneReasonBusy) {
            final = "PEER_BUSY";
            code = 486;
        } else if (state == LinphoneCallError && reason != LinphoneReasonDeclined) {
            final = "FAILURE";
        } else if (reason == LinphoneReasonDeclined) {
            code = 603;
        } else if (state == LinphoneCallEnd) {
            code = 0;
        }
        self->setState(*c, final, code);
        self->setState(*c, "OVER", code);
        break;
    }
    case LinphoneCallReleased: {
        // A copy, because erasing the record destroys the id inside it, and the second list is
        // searched for it afterwards. The record must not be touched after the erase.
        std::string id = c->id;
        linphone_call_unref(c->call);
        self->_calls.erase(id);
        self->_callOrder.erase(std::remove(self->_callOrder.begin(), self->_callOrder.end(), id),
                               self->_callOrder.end());
        break;
    }
    default:
        break;
    }
}

// ---- messages

uint64_t SipEngine::sendMessage(const std::string& to, const std::map<std::string, std::string>& content) {
    if (content.empty())
        return 0;
    LinphoneAddress* peer = linphone_core_interpret_url(_core, to.c_str());
    if (!peer) {
        _host.log("not a SIP address to write to: " + to);
        return 0;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // a basic chat room: one SIP MESSAGE per message
    LinphoneChatRoom* room = linphone_core_get_chat_room(_core, peer);
#pragma GCC diagnostic pop
    linphone_address_unref(peer);
    if (!room)
        return 0;
    LinphoneChatMessage* message = linphone_chat_room_create_empty_message(room);
    // One part is sent, the first in the map's key order; further entries are left out.
    const auto& [type, body] = *content.begin();
    auto slash = type.find('/');
    LinphoneContent* part = linphone_factory_create_content(linphone_factory_get());
    // "text/plain" is split into "text" and "plain". Without a slash, substr() takes the whole
    // text as the type, and the subtype is empty.
    linphone_content_set_type(part, type.substr(0, slash).c_str());
    linphone_content_set_subtype(part, slash == std::string::npos ? "" : type.substr(slash + 1).c_str());
    linphone_content_set_utf8_text(part, body.c_str());
    linphone_chat_message_add_content(message, part);
    linphone_content_unref(part);
    linphone_chat_message_send(message);
    linphone_chat_message_unref(message);
    // The number means that the message was handed to the stack, not that it arrived. Numbers
    // start at 1, so 0 stays free for failure; received messages draw on the same counter.
    return ++_nextMessage;
}

void SipEngine::sendDueTone() {
    if (_tonesPending.empty())
        return;
    LinphoneCall* current = _core ? linphone_core_get_current_call(_core) : nullptr;
    // The call the keys were meant for is gone or no longer current. They are dropped, so they do
    // not sound in the next call.
    if (!current) {
        _tonesPending.clear();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // Not due yet. The key stays in the queue, and the loop comes back within about 20 ms as long
    // as a call exists.
    if (now < _toneFree)
        return;
    linphone_call_send_dtmf(current, _tonesPending.front());
    _tonesPending.erase(0, 1);
    // the event's packets and its end, and a gap the far end can tell
    _toneFree = now + toneSpacing;
}

void SipEngine::onMessage(LinphoneCore* core, LinphoneChatRoom*, LinphoneChatMessage* message) {
    SipEngine* self = of(core);
    if (!self)
        return;
    self->markActive();
    json body = json::object();
    for (const bctbx_list_t* it = linphone_chat_message_get_contents(message); it; it = bctbx_list_next(it)) {
        auto* part = static_cast<LinphoneContent*>(bctbx_list_get_data(it));
        std::string type = text(linphone_content_get_type(part));
        std::string subtype = text(linphone_content_get_subtype(part));
        // Parts are filed under their full type, so a later part of the same type replaces an
        // earlier one.
        body[type + "/" + subtype] = text(linphone_content_get_utf8_text(part));
    }
    std::string from = uriOf(linphone_chat_message_get_from_address(message));
    std::string account = self->_accountOrder.empty() ? "talvano" : self->_accountOrder.front();
    self->_host.emit("configuration", "incomingAccountMessage",
                     {account, from, std::to_string(++self->_nextMessage), body});
}

} // namespace platform::parlo::sip

// C linkage keeps the name unmangled and the visibility attribute keeps it exported, so the
// function can be looked up by name at run time. The caller owns the engine it gets, whose core
// may still be starting; the settings are copied, but the host must stay alive as long as the
// engine. A null argument gives null.
extern "C" __attribute__((visibility("default"))) platform::parlo::SipBackend*
parlo_sip_create(platform::parlo::SipHost* host, const platform::parlo::SipSettings* settings) {
    if (!host || !settings)
        return nullptr;
    return new platform::parlo::sip::SipEngine(*host, *settings);
}
