#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parlotest {

// The second SIP engine (the program sip_peer, next to the test program) in a process of its own,
// driven over its standard input and output. Every wait is bounded; the process ends with the object.
class SipPeer {
public:
    struct Event {
        std::string slot;
        std::string listener;
        nlohmann::json args;
    };

    SipPeer() = default;
    ~SipPeer();
    SipPeer(const SipPeer&) = delete;
    SipPeer& operator=(const SipPeer&) = delete;

    // Starts the program and its engine with the given sip.yaml; its log goes to logFile.
    bool start(const std::string& logFile,
               const std::string& yaml = "sip:\n  port: 0\n  audioFiles: true\n");
    void stop();

    // One request ({"cmd": ..., arguments}); its result, or null (and lastError) when it failed or
    // no answer came within timeoutMs.
    nlohmann::json request(nlohmann::json request, int timeoutMs = 10000);
    std::string lastError() const;

    // applyCameraSettings of the peer's camera with this size; true when the peer took it.
    bool applyCameraSize(const std::string& device, const std::string& size);

    // Signs in and waits for the registration's outcome; true when it is "REGISTERED".
    bool signIn(const std::string& user, const std::string& host, const std::string& password,
                const std::string& route, int timeoutMs = 30000);

    // Waits until an event matches (those seen before count too).
    bool waitFor(const std::function<bool(const Event&)>& match, int timeoutMs = 10000);
    bool waitForSlot(const std::string& slot, int timeoutMs = 10000);
    // Waits until the call has reached the state (callStateChanged).
    bool waitForState(const std::string& callId, const std::string& state, int timeoutMs = 10000);

    std::vector<Event> events() const;
    std::vector<Event> eventsOf(const std::string& slot) const;
    std::vector<std::string> statesOf(const std::string& callId) const;
    std::string log() const;

private:
    void readLoop();

    pid_t _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _logFile;
    std::thread _reader;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Event> _events;
    std::vector<nlohmann::json> _replies;
    std::string _lastError;
    int64_t _nextRequest = 0;
    bool _ended = false;
};

} // namespace parlotest
