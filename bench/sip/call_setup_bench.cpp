// Call set-up on loopback: placeCallWithMedia until the application's queue has the call's "CURRENT",
// against SIPp's own caller from its authenticated INVITE to the 200, both as alice through the same
// Kamailio to the same SIPp far end that answers at once. The engine's INVITE carries the credentials for
// the realm's challenge it already has; SIPp gets its challenge first, outside the measured time. Each
// call is hung up outside the measured time.
#include "alice_login.h"
#include "engine_client.h"
#include "platform/parlo/parlo_wait_interrupt.h"
#include "sip/far_ends.h"
#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using parlotest::ChildProcess;
using talvanobench::reached;

// Kamailio and the far end, shared by both benchmarks; the folder is also SIPp's working folder.
struct Loopback {
    std::string folder;
    int uasPort = 0;
    parlotest::Registrar registrar;
    ChildProcess farEnd;
    bool ready = false;

    Loopback() {
        char pattern[] = "/tmp/talvano-sip-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        if (chdir(folder.c_str()) != 0)
            return;
        uasPort = parlotest::freeUdpPort();
        if (!registrar.start(folder, uasPort))
            return;
        ready = farEnd.start({"sipp", "-sf", std::string(TALVANO_SIPP_FIXTURES) + "/setup_uas.xml", "-i",
                              "127.0.0.1", "-p", std::to_string(uasPort), "-nostdin"},
                             folder + "/uas.log") &&
                farEnd.waitUntilBinds(uasPort, 20000);
    }
    ~Loopback() {
        farEnd.stop();
        registrar.process.stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string route() const { return "sip:127.0.0.1:" + std::to_string(registrar.port); }
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

bool pump(parlotest::EngineClient& client, const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (client.lib.parlokit_library_wait_for_callbacks(client.queue) == 1)
            client.lib.parlokit_library_execute_callbacks(client.queue);
    }
    return true;
}

// Pumps for ms while nothing is due: the engine's wait has no early time-out of its own, so it is
// interrupted at the end, as the application's wait worker does when it stops.
void idleFor(parlotest::EngineClient& client, int ms) {
    auto interrupt = reinterpret_cast<parlo_interrupt_wait_fn>(dlsym(client.lib.handle, "parlo_interrupt_wait"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::thread waker([&] {
        std::this_thread::sleep_until(until);
        if (interrupt)
            interrupt(client.queue);
    });
    while (std::chrono::steady_clock::now() < until) {
        if (client.lib.parlokit_library_wait_for_callbacks(client.queue) == 1)
            client.lib.parlokit_library_execute_callbacks(client.queue);
    }
    waker.join();
}

// alice of the registrar's users, as the application's sign-in registers her, with the login's codecs by
// name and in its order: the offer the application's calls make.
bool signIn(parlotest::EngineClient& client) {
    talvanobench::addAlice(client, loopback().route(),
                           {{"Account.localPort", "51111"},
                            {"Account.keepAliveEnabled", "false"},
                            {"Account.allowIPAutoRewrite", "false"}},
                           {"Opus", "G.711a", "G.711u"});
    return pump(client, [&] { return talvanobench::registered(client); });
}

void BM_TalvanoCallSetUp(benchmark::State& state) {
    if (!loopback().ready) {
        state.SkipWithError("Kamailio or SIPp did not start");
        return;
    }
    parlotest::EngineClient client("sip:\n  port: 0\n  audioFiles: true\n  logLevel: error\n");
    // the pump's wait returns with every event; its time-out only bounds a lost one
    client.lib.command({{"cmd", "waitTimeout"}, {"ms", 50}});
    if (!client.started || !signIn(client)) {
        state.SkipWithError("the SIP engine did not register");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string id = client.place("sip:uas@talvano.test");
        if (id.empty() || !pump(client, [&] { return reached(client, id, "CURRENT"); })) {
            state.SkipWithError("the call was not answered");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        client.hangUp(id);
        if (!pump(client, [&] { return reached(client, id, "OVER"); })) {
            state.SkipWithError("the call did not end");
            break;
        }
        // the stack releases the call's media after its end: the next call starts, as SIPp's caller
        // does, from an engine with nothing left to do
        idleFor(client, 200);
        client.clearEvents();
    }
}
BENCHMARK(BM_TalvanoCallSetUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The wake-ups (context switches of every thread) and CPU of this process.
struct Usage {
    long long switches = 0;
    double cpuSeconds = 0;
};
Usage usage() {
    Usage u;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                u.switches += std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    u.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    return u;
}

// Registered and idle, the queue pumped as the application pumps it: wake-ups per second and CPU.
void BM_TalvanoRegisteredIdle(benchmark::State& state) {
    if (!loopback().ready) {
        state.SkipWithError("Kamailio or SIPp did not start");
        return;
    }
    parlotest::EngineClient client("sip:\n  port: 0\n  audioFiles: true\n  logLevel: error\n");
    if (!client.started || !signIn(client)) {
        state.SkipWithError("the SIP engine did not register");
        return;
    }
    // past the stack's busy time after the last operation
    idleFor(client, 4000);
    constexpr double seconds = 10;
    for (auto _ : state) {
        const Usage before = usage();
        const auto start = std::chrono::steady_clock::now();
        idleFor(client, static_cast<int>(seconds * 1000));
        const Usage after = usage();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) / elapsed;
        state.counters["cpu_percent"] = 100 * (after.cpuSeconds - before.cpuSeconds) / elapsed;
    }
}
BENCHMARK(BM_TalvanoRegisteredIdle)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// SIPp's response time 1 of one call, from its -trace_rtt file in the working folder.
double sippSetUpSeconds() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(loopback().folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find("_rtt.csv") == std::string::npos)
            continue;
        std::ifstream in(entry.path());
        std::string line;
        double ms = -1;
        while (std::getline(in, line)) {
            // date_ms;response_time_ms;rtd_no
            auto first = line.find(';');
            if (first == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0])))
                continue;
            ms = std::atof(line.c_str() + first + 1);
        }
        in.close();
        std::filesystem::remove(entry.path(), ec);
        return ms < 0 ? -1 : ms / 1000.0;
    }
    return -1;
}

void BM_SippCallSetUp(benchmark::State& state) {
    if (!loopback().ready) {
        state.SkipWithError("Kamailio or SIPp did not start");
        return;
    }
    for (auto _ : state) {
        ChildProcess caller;
        const int port = parlotest::freeUdpPort();
        if (!caller.start({"sipp", "-sf", std::string(TALVANO_SIPP_FIXTURES) + "/setup_uac.xml",
                           loopback().route().substr(4), "-s", "uas", "-key", "caller", "alice", "-au", "alice",
                           "-ap", "alice-Secret-1", "-i", "127.0.0.1", "-p", std::to_string(port),
                           "-m", "1", "-timeout", "20", "-timeout_error", "-nostdin", "-trace_rtt", "-rtt_freq",
                           "1"},
                          loopback().folder + "/uac.log") ||
            caller.waitExit(20000) != 0) {
            state.SkipWithError("SIPp's call failed");
            break;
        }
        const double seconds = sippSetUpSeconds();
        if (seconds < 0) {
            state.SkipWithError("SIPp wrote no response time");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_SippCallSetUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The first operation of a sign-in (getAccountTemplate) in a fresh process whose engine has just
// started, as the application's thread waits for it: on the SIP engine it opens the stack and makes its
// core. The stand-in's is the baseline. Each run is a new process (this program again), because the stack,
// once mapped, stays.
constexpr const char* firstOperationFlag = "--first-operation-child";

int firstOperationChild(const std::string& config) {
    parlotest::EngineClient client(config);
    if (!client.started)
        return 2;
    auto& lib = client.lib;
    auto* type = lib.text("SIP");
    const auto start = std::chrono::steady_clock::now();
    auto details =
        client.stringMap(lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client.queue, type));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    lib.parlokit_std_string_release_handle(type);
    if (details["Account.type"] != "SIP")
        return 3;
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    // the engine's end is not measured
    _exit(0);
}

double firstOperationMs(const std::string& config) {
    char pattern[] = "/tmp/talvano-first-op-XXXXXX";
    if (!mkdtemp(pattern))
        return -1;
    const std::string out = std::string(pattern) + "/ms";
    ChildProcess child;
    double ms = -1;
    if (child.start({"/proc/self/exe", firstOperationFlag, config}, out) && child.waitExit(60000) == 0) {
        std::ifstream in(out);
        std::string line;
        // the engine's own lines go to the same file; the time is the last line
        while (std::getline(in, line)) {
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
                ms = std::atof(line.c_str());
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return ms;
}

void firstOperation(benchmark::State& state, const std::string& config) {
    for (auto _ : state) {
        const double ms = firstOperationMs(config);
        if (ms < 0) {
            state.SkipWithError("the engine's first operation failed");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_SipFirstAccountOperation(benchmark::State& state) {
    firstOperation(state, "sip:\n  audioFiles: true\n  logLevel: error\n");
}
BENCHMARK(BM_SipFirstAccountOperation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_StandInFirstAccountOperation(benchmark::State& state) {
    firstOperation(state, "{}\n");
}
BENCHMARK(BM_StandInFirstAccountOperation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == firstOperationFlag)
        return firstOperationChild(argv[2]);
    return benchsupport::runWithRatios(
        argc, argv,
        {{"call set-up, Talvano / SIPp (goal <= 1.5)", "BM_TalvanoCallSetUp", "BM_SippCallSetUp"},
         {"first account operation, SIP engine / stand-in", "BM_SipFirstAccountOperation",
          "BM_StandInFirstAccountOperation"}});
}
