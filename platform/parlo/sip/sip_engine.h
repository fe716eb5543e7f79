#pragma once

#include "platform/parlo/sip/sip_loop.h"
#include "platform/parlo/sip_backend.h"

#include <nlohmann/json.hpp>

#include <linphone/core.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::parlo::sip {

using json = nlohmann::json;

// The SIP engine on the stack. The stack's core lives on one thread of its own: every operation is a
// task run there (the caller waits for its answer) and every callback of the stack fires there, where
// it becomes a listener event queued for the application.
class SipEngine : public SipBackend {
public:
    SipEngine(SipHost& host, SipSettings settings);
    ~SipEngine() override;

    json call(const std::string& operation, const json& args) override;
    void stop() override;
    // The program ends without the exit call: the stack ends what it has, and no event is queued any more.
    void stopForExit();

private:
    struct Account {
        std::string id;
        std::map<std::string, std::string> details;
        LinphoneAccount* account = nullptr;
        LinphoneAuthInfo* auth = nullptr;
        std::string state = "UNREGISTERED";
    };
    struct Call {
        std::string id;
        std::string accountId;
        LinphoneCall* call = nullptr;
        std::string state;
        bool ended = false;
        bool held = false;
    };

    void run();
    bool busy() const;
    std::optional<std::chrono::milliseconds> waitLimit() const;

    // On the stack's thread.
    bool createCore();
    void destroyCore();
    json dispatch(const std::string& op, const json& args);
    json addAccount(const std::map<std::string, std::string>& details, const std::string& id);
    void removeAccount(const std::string& id);
    void setRegistering(const std::string& id, bool enabled);
    json codecDetails(uint32_t id) const;
    void setActiveCodecs(const std::vector<uint32_t>& ids);
    json placeCall(const std::string& accountId, const std::string& uri);
    Call* callById(const std::string& id);
    Call* callOf(LinphoneCall* call);
    Call& adopt(LinphoneCall* call);
    json callDetails(const Call& call) const;
    void setState(Call& call, const std::string& state, int code);
    uint64_t sendMessage(const std::string& to, const std::map<std::string, std::string>& content);
    int localPort(const std::map<std::string, std::string>& details) const;
    Account* accountOf(LinphoneAccount* account);

    static void onRegistration(LinphoneAccount* account, LinphoneRegistrationState state, const char* message);
    static void onCallState(LinphoneCore* core, LinphoneCall* call, LinphoneCallState state, const char* message);
    static void onMessage(LinphoneCore* core, LinphoneChatRoom* room, LinphoneChatMessage* message);
    static SipEngine* of(LinphoneCore* core);

    mutable HostGate _host; // const operations log too
    SipSettings _settings;

    std::mutex _mutex;
    StackLoop _loop; // wakes the stack's thread for tasks
    std::deque<std::function<void()>> _tasks;
    bool _quit = false;
    std::thread _thread;

    // Stack's thread only.
    LinphoneCore* _core = nullptr;
    std::vector<LinphonePayloadType*> _codecs; // codec id = index + 1
    std::map<std::string, Account> _accounts;
    std::vector<std::string> _accountOrder;
    std::map<std::string, Call> _calls;
    std::vector<std::string> _callOrder;
    uint64_t _nextCall = 0;
    uint64_t _nextMessage = 0;
    std::chrono::steady_clock::time_point _busyUntil{};
};

} // namespace platform::parlo::sip
