// Calls that end reach the demo PBX's address named in the scenario, one POST each, and
// nothing is sent when no address is named.
#include "parlo_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace parlotest;
using json = nlohmann::json;

namespace {

// A loopback listener answering every request with 204 and keeping what it got.
class ReportSink {
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one it
    // was. If any of the three calls fails, no thread is started and _port stays 0, so address()
    // ends in ":0", a form the engine refuses to start with.
    ReportSink() {
        _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listen, 8) != 0 ||
            ::getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    // The order matters: the flag ends the loop in serve(), the join waits for the thread to leave
    // it, and only then is the listening socket closed, so the thread cannot poll a closed
    // descriptor. joinable() covers a constructor that returned early.
    ~ReportSink() {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        ::close(_listen);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(_port); }
    std::vector<std::string> requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    // The sink keeps a request only after answering it, so the engine may have seen a call end
    // and its report answered before the report is here.
    std::vector<std::string> requestsOnceThere(std::size_t count) const {
        std::unique_lock lock(_mutex);
        // Returns as soon as count requests are stored, or after 20 seconds with whatever is
        // there, so the caller still has to check the size. The predicate is tested before
        // waiting, so requests stored earlier are not missed.
        _arrived.wait_for(lock, std::chrono::seconds(20), [&] { return _requests.size() >= count; });
        return _requests;
    }

private:
    // Handles one connection at a time, so _requests keeps the order in which connections were
    // accepted. The first test relies on that when it matches reports to calls by index.
    void serve() {
        while (!_stop) {
            pollfd p{_listen, POLLIN, 0};
            // The 20 ms limit brings the loop back to _stop when nobody connects; without it the
            // destructor's join could wait forever.
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::string request;
            char buf[1024];
            // Headers, then as much body as they announce.
            for (int round = 0; round < 100; ++round) {
                // A round waits at most 20 ms, so a peer that falls silent holds the sink for
                // about two seconds (100 rounds) and is then answered on what has arrived.
                pollfd c{fd, POLLIN, 0};
                if (::poll(&c, 1, 20) != 1)
                    continue;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<std::size_t>(n));
                const auto end = request.find("\r\n\r\n");
                const auto length = request.find("Content-Length: ");
                // The body starts 4 bytes past end, after the blank line, and 16 is the length of
                // "Content-Length: ". With end at 100 and an announced length of 80, reading stops
                // once 184 bytes are there. Without that header it goes on until the peer closes
                // or the rounds run out.
                if (end != std::string::npos && length != std::string::npos &&
                    request.size() >= end + 4 + std::stoul(request.substr(length + 16)))
                    break;
            }
            const std::string answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL turns a send to a peer that has already gone into an error result;
            // otherwise SIGPIPE would end the whole test program.
            [[maybe_unused]] auto sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(fd);
            {
                std::lock_guard lock(_mutex);
                _requests.push_back(request);
            }
            // Notified after the lock is released, so the woken thread can take the mutex at once.
            _arrived.notify_all();
        }
    }

    int _listen = -1;
    uint16_t _port = 0;
    // Written by the destructor's thread and read by serve(), hence atomic.
    std::atomic<bool> _stop{false};
    std::thread _thread;
    // Guards _requests between serve() and the test; mutable so that the const readers can lock
    // it.
    mutable std::mutex _mutex;
    mutable std::condition_variable _arrived;
    std::vector<std::string> _requests;
};

// Parses what follows the blank line. A body that is not JSON throws, which fails the test.
json bodyOf(const std::string& request) {
    return json::parse(request.substr(request.find("\r\n\r\n") + 4));
}

std::string scenarioReportingTo(const std::string& address) {
    std::string s = testScenario;
    // Inserts the key as the first entry of the engine block, 8 being the length of "engine:\n".
    // The two leading spaces match that block's indentation, and the quotes keep the address a
    // YAML string.
    s.replace(s.find("engine:\n") + 8, 0, "  finishedCalls: \"" + address + "\"\n");
    return s;
}

// A call without any recorded state yet counts as not ended; the empty check also keeps back() off
// an empty list.
bool ended(const EngineClient& engine, const std::string& id) {
    auto s = engine.statesOf(id);
    return !s.empty() && s.back() == "OVER";
}

// Uses the system clock, not a steady one, because the reports' startedAtMs is compared with it as
// time since the epoch.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

TEST_F(ParloTest, EachEndedCallIsReportedToTheConfiguredAddressWithItsKindAndTimes) {
    ReportSink sink;
    EngineClient engine(scenarioReportingTo(sink.address()));
    ASSERT_TRUE(engine.started);
    engine.registerAccount("Pw-not-in-reports");
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
    // Together with after, this brackets all three calls, so each reported start time must fall
    // between the two.
    const int64_t before = nowMs();

    // Answered, then hung up by us; a busy far end; an incoming call left ringing until it ends.
    const std::string talked = engine.place("sip:100@demo.example");
    ASSERT_TRUE(engine.pumpUntil([&] {
        auto s = engine.statesOf(talked);
        return !s.empty() && s.back() == "CURRENT";
    }));
    ASSERT_TRUE(engine.hangUp(talked));
    ASSERT_TRUE(engine.pumpUntil([&] { return ended(engine, talked); }));
    // Each call runs to its end before the next one starts, which fixes the order of the reports:
    // 100, busy, bob.
    const std::string busy = engine.place("sip:busy@demo.example");
    ASSERT_TRUE(engine.pumpUntil([&] { return ended(engine, busy); }));
    const json incoming =
        engine.lib.command({{"cmd", "incomingCall"}, {"from", "sip:bob@demo.example"}, {"hangUpAfterMs", 200}});
    ASSERT_TRUE(incoming.value("ok", false)) << incoming.dump();
    const std::string missed = incoming["callId"];
    ASSERT_TRUE(engine.pumpUntil([&] { return ended(engine, missed); }));
    const int64_t after = nowMs();

    const struct {
        const char* peer;
        bool outgoing;
        bool answered;
    } expected[] = {{"sip:100@demo.example", true, true},
                    {"sip:busy@demo.example", true, false},
                    {"sip:bob@demo.example", false, false}};
    const auto requests = sink.requestsOnceThere(std::size(expected));
    ASSERT_EQ(requests.size(), std::size(expected));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(expected[i].peer);
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(requests[i].rfind("POST /demo/finished-calls HTTP/1.1\r\n", 0), 0u);
        EXPECT_EQ(requests[i].find("Pw-not-in-reports"), std::string::npos) << "no password in a report";
        const json body = bodyOf(requests[i]);
        EXPECT_EQ(body["user"], "alice");
        EXPECT_EQ(body["peer"], expected[i].peer);
        EXPECT_EQ(body["outgoing"], expected[i].outgoing);
        EXPECT_EQ(body["answered"], expected[i].answered);
        const int64_t started = body["startedAtMs"];
        EXPECT_GE(started, before);
        EXPECT_LE(started, after);
        const int64_t talkedMs = body["talkedMs"];
        EXPECT_GE(talkedMs, 0);
        // The upper bound is real elapsed time, although the scenario itself runs on a manual
        // clock.
        EXPECT_LE(talkedMs, after - before);
        if (!expected[i].answered) {
            EXPECT_EQ(talkedMs, 0);
        }
    }
}

TEST_F(ParloTest, WithoutAnAddressNothingIsReportedAndOnlyALoopbackAddressIsTaken) {
    ReportSink sink;
    {
        // The inner block destroys this client before the sink is read and before the next engines
        // are started.
        EngineClient engine(testScenario);
        ASSERT_TRUE(engine.started);
        engine.registerAccount();
        ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
        const std::string busy = engine.place("sip:busy@demo.example");
        ASSERT_TRUE(engine.pumpUntil([&] { return ended(engine, busy); }));
    }
    EXPECT_TRUE(sink.requests().empty());

    // In turn: an address outside loopback, a name instead of a number, no port, port 0, and a
    // port that is not a number. Each must keep the engine from starting.
    for (const char* address : {"192.0.2.1:8080", "localhost:8080", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:x"}) {
        SCOPED_TRACE(address);
        testing::internal::CaptureStderr();
        EngineClient engine(scenarioReportingTo(address));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(engine.started);
    }
}
