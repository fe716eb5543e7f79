/*
 * Runs the program `sip_peer` as a child process and drives it with JSON lines, requests to its
 * standard input, replies and events from its standard output. start() spawns it and starts a
 * reader thread, which files each reply and event under _mutex and signals _changed. request()
 * writes a numbered line and blocks until the reply with that number is there, while the wait
 * functions search the growing event list. start() has to come before requests, and stop(), also
 * run by the destructor, ends the child and the thread.
 */
#include "sip_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace parlotest {

using json = nlohmann::json;

namespace {

// Looked up beside the running test binary, so the working directory doesn't matter.
std::string peerProgram() {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path() / "sip_peer").string();
}

} // namespace

SipPeer::~SipPeer() {
    stop();
}

// True only once the peer has answered the start command with a non-null result. If that answer
// fails, the child and the reader thread stay until stop().
bool SipPeer::start(const std::string& logFile, const std::string& yaml) {
    _logFile = logFile;
    signal(SIGPIPE, SIG_IGN); // a peer that died fails the write instead of ending the tests
    int toPeer[2];
    int fromPeer[2];
    // Close-on-exec leaves the child just the ends duplicated onto 0 and 1. If it inherited the
    // write end of its own input, closing _in would never give it an end of file.
    if (pipe2(toPeer, O_CLOEXEC) != 0)
        return false;
    if (pipe2(fromPeer, O_CLOEXEC) != 0) {
        close(toPeer[0]);
        close(toPeer[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child leader of a new group whose id is its pid, which is what lets stop()
    // signal -_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::string program = peerProgram();
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent drops the child's ends: with its own copy of the output's write end open,
    // readLoop() would never see the end of file when the peer dies.
    close(toPeer[0]);
    close(fromPeer[1]);
    if (rc != 0) {
        close(toPeer[1]);
        close(fromPeer[0]);
        return false;
    }
    _pid = pid;
    _in = toPeer[1];
    _out = fromPeer[0];
    _ended = false;
    _reader = std::thread([this] { readLoop(); });
    // opening the stack in a fresh process may take a while on a loaded machine
    return !request({{"cmd", "start"}, {"yaml", yaml}}, 30000).is_null();
}

// Asks first, then closes the input, then kills. Each handle is reset once released, so a second
// call, such as the destructor's, does nothing.
void SipPeer::stop() {
    if (_pid > 0 && _in >= 0) {
        request({{"cmd", "quit"}}, 5000);
    }
    if (_in >= 0) {
        close(_in);
        _in = -1;
    }
    if (_pid > 0) {
        // a bounded wait for the program to end by itself, then the whole group goes
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(_pid, &status, WNOHANG) != _pid) {
            if (std::chrono::steady_clock::now() > until) {
                kill(-_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                break;
            }
            std::unique_lock lock(_mutex);
            _changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return _ended; });
        }
        kill(-_pid, SIGKILL); // what it left behind in its group
        _pid = -1;
    }
    // Joined after the group kill, since a surviving descendant holding the output pipe would keep
    // read() blocked. _out is closed last because the reader uses it until it returns.
    if (_reader.joinable())
        _reader.join();
    if (_out >= 0) {
        close(_out);
        _out = -1;
    }
}

// A read may end in the middle of a line: after `{"reply":1}` with its newline and then `{"ev`,
// the first is filed and `{"ev` waits in pending for the rest.
void SipPeer::readLoop() {
    std::string pending;
    char buffer[4096];
    while (true) {
        ssize_t n = read(_out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            // With exceptions off, bad JSON gives a discarded value, which is not an object, so
            // stray output is skipped.
            json line = json::parse(pending.substr(0, end), nullptr, false);
            pending.erase(0, end + 1);
            if (!line.is_object())
                continue;
            std::lock_guard lock(_mutex);
            if (line.contains("reply"))
                _replies.push_back(std::move(line));
            else if (line.contains("event"))
                _events.push_back({line["event"].get<std::string>(), line.value("listener", std::string()),
                                   line.value("args", json::array())});
            _changed.notify_all();
        }
    }
    // Wakes waiting requests at once instead of leaving them to their time-out.
    std::lock_guard lock(_mutex);
    _ended = true;
    _changed.notify_all();
}

// Returns null on failure, with the reason in _lastError. Numbers aren't reused, so a reply that
// comes after its request timed out can't be taken for a later one's.
json SipPeer::request(json r, int timeoutMs) {
    int64_t id;
    {
        std::lock_guard lock(_mutex);
        id = ++_nextRequest;
    }
    r["req"] = id;
    std::string line = r.dump() + "\n";
    // A pipe may accept just part of a long line, so writing goes on from where it stopped.
    for (std::size_t written = 0; written < line.size();) {
        ssize_t n = _in >= 0 ? write(_in, line.data() + written, line.size() - written) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::lock_guard lock(_mutex);
            _lastError = "the peer does not read its requests";
            return nullptr;
        }
        written += static_cast<std::size_t>(n);
    }
    std::unique_lock lock(_mutex);
    json reply;
    // Replies are searched before _ended is looked at, so an answer sent just before the peer
    // ended still counts. If it ended without one, the wait succeeds with reply still null, hence
    // the second test below.
    bool answered = _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (auto it = _replies.begin(); it != _replies.end(); ++it) {
            if ((*it)["reply"] == id) {
                reply = std::move(*it);
                _replies.erase(it);
                return true;
            }
        }
        return _ended;
    });
    if (!answered || reply.is_null()) {
        _lastError = _ended ? "the peer ended" : "no answer from the peer in time";
        return nullptr;
    }
    if (reply.contains("error")) {
        _lastError = reply["error"].get<std::string>();
        return nullptr;
    }
    // A reply without a result also becomes null, which start() and signIn() take for failure.
    return reply.value("result", json());
}

std::string SipPeer::lastError() const {
    std::lock_guard lock(_mutex);
    return _lastError;
}

bool SipPeer::applyCameraSize(const std::string& device, const std::string& size) {
    return request({{"cmd", "applyCameraSettings"}, {"device", device}, {"settings", {{"size", size}}}}) == true;
}

bool SipPeer::signIn(const std::string& user, const std::string& host, const std::string& password,
                     const std::string& route, int timeoutMs) {
    if (request({{"cmd", "signIn"}, {"user", user}, {"host", host}, {"password", password}, {"route", route}})
            .is_null())
        return false;
    bool decided = waitFor(
        [](const Event& e) {
            if (e.slot != "registrationStateChanged")
                return false;
            std::string state = e.args[1].get<std::string>();
            return state == "REGISTERED" || state.rfind("ERROR_", 0) == 0;
        },
        timeoutMs);
    // The latest state decides, not the one that ended the wait: REGISTERED followed by an error
    // by now is a failure.
    auto states = eventsOf("registrationStateChanged");
    if (!states.empty() && states.back().args[1] == "REGISTERED")
        return true;
    std::lock_guard lock(_mutex);
    _lastError = decided ? "registration: " + states.back().args.dump() : "no registration outcome in time";
    return false;
}

// Starts at the first stored event, so one that came before the call matches too. checked survives
// wake-ups, so each event is tested once. match runs with _mutex held and must not call members
// that lock it.
bool SipPeer::waitFor(const std::function<bool(const Event&)>& match, int timeoutMs) {
    std::unique_lock lock(_mutex);
    std::size_t checked = 0;
    return _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (; checked < _events.size(); ++checked) {
            if (match(_events[checked]))
                return true;
        }
        return false;
    });
}

bool SipPeer::waitForSlot(const std::string& slot, int timeoutMs) {
    return waitFor([&](const Event& e) { return e.slot == slot; }, timeoutMs);
}

// True as well if the call passed through the state earlier and has since left it.
bool SipPeer::waitForState(const std::string& callId, const std::string& state, int timeoutMs) {
    return waitFor(
        [&](const Event& e) {
            return e.slot == "callStateChanged" && e.args.size() > 2 && e.args[1] == callId && e.args[2] == state;
        },
        timeoutMs);
}

// A copy, so callers can go through it while the reader thread appends.
std::vector<SipPeer::Event> SipPeer::events() const {
    std::lock_guard lock(_mutex);
    return _events;
}

std::vector<SipPeer::Event> SipPeer::eventsOf(const std::string& slot) const {
    std::vector<Event> out;
    for (auto& e : events()) {
        if (e.slot == slot)
            out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::string> SipPeer::statesOf(const std::string& callId) const {
    std::vector<std::string> out;
    for (const auto& e : eventsOf("callStateChanged")) {
        if (e.args.size() > 2 && e.args[1] == callId)
            out.push_back(e.args[2].get<std::string>());
    }
    return out;
}

// The log holds the child's standard error, which start() truncates, and can be read while the
// peer runs.
std::string SipPeer::log() const {
    std::ifstream in(_logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace parlotest
