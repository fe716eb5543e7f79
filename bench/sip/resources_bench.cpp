// CPU, memory and wake-ups of a SIP phone registered and idle, in an audio call (Opus, 20 ms) to a SIPp far
// end that echoes the sound, and in a 640x480 30 fps video call to a second SIP engine sending the moving
// test pattern: the SIP engine of this process (through the bindings' dlopen path, the queue pumped as the
// application pumps it) next to two generic SIP phones, linphone-desktop (under an Xvfb and a D-Bus session
// this program starts) and twinkle (its command line mode), all through the same Kamailio on 127.0.0.1.
// Each phone is measured alone over the same fixed window from /proc: utime + stime, VmRSS and Pss at the
// end, context switches of all its threads. A phone that is not installed is skipped with a line saying so.
#include "alice_login.h"
#include "engine_client.h"
#include "platform/parlo/parlo_wait_interrupt.h"
#include "sip/far_ends.h"
#include "sip/sip_peer.h"
#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using parlotest::ChildProcess;
using talvanobench::reached;

constexpr double windowSeconds = 10;
// past the start-up's and the last operation's busy time before a window begins
constexpr int settleMs = 4000;
const std::string testPattern = "TestPattern: Moving bars";

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Waits (bounded) until check() holds, looking every 50 ms: the programs watched here say nothing else.
bool waitUntil(const std::function<bool()>& check, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!check()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool udpPortFree(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
}

// Ports handed out in this run: the far end's port, chosen first, is bound only while a far end runs, and
// the phones' ports must not land on it in between.
std::set<int>& givenPorts() {
    static std::set<int> given;
    return given;
}

int freshPort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = parlotest::freeUdpPort();
        if (port > 0 && givenPorts().insert(port).second)
            return port;
    }
    return 0;
}

// A few UDP ports in a row, free now and even first (RTP and RTCP pairs; twinkle takes several lines' from
// one base).
int freeUdpRange(int count) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int base = parlotest::freeUdpPort() & ~1;
        if (base <= 1024 || base + count > 65535)
            continue;
        bool free = true;
        for (int p = base; p < base + count && free; ++p)
            free = !givenPorts().count(p) && udpPortFree(p);
        if (!free)
            continue;
        for (int p = base; p < base + count; ++p)
            givenPorts().insert(p);
        return base;
    }
    return 0;
}

// A step of a benchmark on standard error, for a run that stalls or fails.
void note(const std::string& what) {
    static const auto start = std::chrono::steady_clock::now();
    std::fprintf(stderr, "[%7.1f s] %s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), what.c_str());
}

// One process's use from /proc.
struct Usage {
    double cpuSeconds = 0;
    long long switches = 0;
    double rssMb = 0;
    double pssMb = 0;
};

long long statusValue(const fs::path& file, const char* key) {
    std::ifstream in(file);
    std::string line;
    const std::size_t length = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
            return std::atoll(line.c_str() + length + 1);
    }
    return 0;
}

Usage usageOf(pid_t pid) {
    Usage u;
    const fs::path proc = fs::path("/proc") / std::to_string(pid);
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the command's ")"
    const std::string stat = readAll(proc / "stat");
    const auto close = stat.rfind(')');
    if (close != std::string::npos) {
        std::stringstream fields(stat.substr(close + 2));
        std::string field;
        long long ticks = 0;
        for (int i = 0; i < 13 && fields >> field; ++i) {
            if (i == 11 || i == 12)
                ticks += std::atoll(field.c_str());
        }
        u.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(proc / "task", ec))
        u.switches += statusValue(task.path() / "status", "voluntary_ctxt_switches") +
                      statusValue(task.path() / "status", "nonvoluntary_ctxt_switches");
    u.rssMb = static_cast<double>(statusValue(proc / "status", "VmRSS")) / 1024.0;
    u.pssMb = static_cast<double>(statusValue(proc / "smaps_rollup", "Pss")) / 1024.0;
    return u;
}

// What one window cost the process; wait() lets the window pass (pumping, for this process's engine).
bool measure(benchmark::State& state, pid_t pid, const std::function<void(int ms)>& wait) {
    if (kill(pid, 0) != 0) {
        state.SkipWithError("the phone is not running");
        return false;
    }
    note("window starts");
    const Usage before = usageOf(pid);
    const auto start = std::chrono::steady_clock::now();
    wait(static_cast<int>(windowSeconds * 1000));
    const Usage after = usageOf(pid);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (kill(pid, 0) != 0 || after.rssMb <= 0) {
        state.SkipWithError("the phone ended during the window");
        return false;
    }
    state.SetIterationTime(elapsed);
    state.counters["cpu_percent"] = 100 * (after.cpuSeconds - before.cpuSeconds) / elapsed;
    state.counters["rss_mb"] = after.rssMb;
    state.counters["pss_mb"] = after.pssMb;
    state.counters["wakeups_per_s"] = static_cast<double>(after.switches - before.switches) / elapsed;
    return true;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Ends what the shared parts below started, in the reverse order, before the program ends: what the SIP
// stack tears down at exit must not decide whether the servers started here stop.
std::vector<std::function<void()>>& teardowns() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

void tearDown() {
    auto& steps = teardowns();
    while (!steps.empty()) {
        steps.back()();
        steps.pop_back();
    }
}

// Kamailio and the audio far end, shared by all benchmarks; the folder is also SIPp's working folder.
struct Loopback {
    std::string folder;
    int uasPort = 0;
    int mediaPort = 0;
    parlotest::Registrar registrar;
    ChildProcess farEnd;
    bool ready = false;

    Loopback() {
        char pattern[] = "/tmp/talvano-sip-resources-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        if (chdir(folder.c_str()) != 0)
            return;
        uasPort = freshPort();
        ready = registrar.start(folder, uasPort);
        givenPorts().insert(registrar.port);
        teardowns().push_back([this] { stop(); });
    }
    ~Loopback() { stop(); }
    void stop() {
        farEnd.stop();
        registrar.process.stop();
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }
    std::string route() const { return "sip:127.0.0.1:" + std::to_string(registrar.port); }
    std::string proxy() const { return "127.0.0.1:" + std::to_string(registrar.port); }
    fs::path messages() const { return fs::path(folder) / "far_end_messages.log"; }

    // A fresh far end answering with the given codec (a phone's offer must hold it) and echoing the sound.
    bool startFarEnd(const std::string& payload, const std::string& rtpmap) {
        farEnd.stop();
        std::error_code ec;
        fs::remove(messages(), ec);
        mediaPort = freeUdpRange(4);
        return farEnd.start({"sipp", "-sf", std::string(TALVANO_BENCH_SIP_FIXTURES) + "/media_uas.xml", "-i",
                             "127.0.0.1", "-p", std::to_string(uasPort), "-mi", "127.0.0.1", "-mp",
                             std::to_string(mediaPort), "-rtp_echo", "-key", "payload", payload, "-key", "rtpmap",
                             rtpmap, "-trace_msg", "-message_file", messages().string(), "-nostdin"},
                            folder + "/far_end.log") &&
               farEnd.waitUntilBinds(uasPort, 20000);
    }
    // Calls the far end has answered and seen acknowledged.
    std::size_t acknowledged() const { return occurrences(readAll(messages()), "ACK sip:"); }
};

Loopback& loopback() {
    static Loopback instance;
    return instance;
}

// The X server and the D-Bus session of the desktop phones, started when one is first needed.
struct Desktop {
    ChildProcess xvfb;
    ChildProcess bus;
    std::string display;
    std::string busAddress;
    bool ready = false;

    Desktop() {
        const std::string folder = loopback().folder;
        teardowns().push_back([this] {
            bus.stop();
            xvfb.stop();
        });
        if (!xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                        folder + "/xvfb.log"))
            return;
        // -displayfd writes the number it chose on a line of its own
        waitUntil(
            [&] {
                std::stringstream lines(xvfb.log());
                std::string line;
                while (std::getline(lines, line)) {
                    if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit))
                        display = ":" + line;
                }
                return !display.empty();
            },
            10000);
        const std::string socket = folder + "/bus";
        busAddress = "unix:path=" + socket;
        if (display.empty() ||
            !bus.start({"dbus-daemon", "--session", "--nofork", "--address=" + busAddress}, folder + "/bus.log"))
            return;
        ready = waitUntil([&] { return fs::exists(socket); }, 10000);
    }
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

// A null sound card with a real clock for twinkle, which has no way of running without one: a PulseAudio
// server of its own with a null sink, reached through ALSA's pulse plug-in.
struct NullSoundServer {
    ChildProcess process;
    std::string socket;
    bool ready = false;

    NullSoundServer() {
        if (!onPath("pulseaudio"))
            return;
        teardowns().push_back([this] { process.stop(); });
        const fs::path home = fs::path(loopback().folder) / "pulse-home";
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        socket = (fs::path(loopback().folder) / "pulse.sock").string();
        if (!process.start({"env", "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                            "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1", "-L",
                            "module-null-sink"},
                           loopback().folder + "/pulse.log"))
            return;
        ready = waitUntil([&] { return fs::exists(socket); }, 10000);
    }
};

NullSoundServer& nullSound() {
    static NullSoundServer instance;
    return instance;
}

// ---------------------------------------------------------------------------------------------------
// This process's SIP engine.

// Pumps for ms: the engine's wait has no early time-out of its own, so it is interrupted at the end, as the
// application's wait worker does when it stops.
void pumpFor(parlotest::EngineClient& client, int ms) {
    auto interrupt = reinterpret_cast<parlo_interrupt_wait_fn>(dlsym(client.lib.handle, "parlo_interrupt_wait"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::atomic<bool> over{false};
    std::thread waker([&] {
        std::this_thread::sleep_until(until);
        over = true;
        if (interrupt)
            interrupt(client.queue);
    });
    while (!over) {
        if (client.lib.parlokit_library_wait_for_callbacks(client.queue) == 1)
            client.lib.parlokit_library_execute_callbacks(client.queue);
    }
    waker.join();
}

// The engine's wait has no time-out of its own while the stack runs, so this waits in short pumped steps.
bool pumpUntil(parlotest::EngineClient& client, const std::function<bool()>& done, int timeoutMs = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        pumpFor(client, 50);
    }
    return true;
}

// alice of the registrar's users, as the application's sign-in registers her.
bool signIn(parlotest::EngineClient& client) {
    talvanobench::addAlice(client, loopback().route(), {{"Account.localPort", std::to_string(freshPort())}});
    return pumpUntil(client, [&] { return talvanobench::registered(client); });
}

const char* const audioYaml = "sip:\n  port: 0\n  audioFiles: true\n  logLevel: error\n";
const char* const videoYaml = "sip:\n  port: 0\n  audioFiles: true\n  videoTestPattern: true\n  logLevel: error\n";

void applyCamera(parlotest::EngineClient& client) {
    auto& lib = client.lib;
    auto* device = lib.text(testPattern);
    auto* settings = client.toNative(std::map<std::string, std::string>{{"size", "640x480"}, {"rate", "30"}});
    lib.parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String(client.queue, device, settings);
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(settings);
    lib.parlokit_std_string_release_handle(device);
}

// What a shown view costs the engine's side of a frame: the texture's one copy of it.
struct FrameSink {
    std::vector<uint8_t> image;
    std::atomic<uint64_t> frames{0};
    static uint8_t take(void* context, const uint8_t* data, int64_t, int32_t width, int32_t height) {
        auto* sink = static_cast<FrameSink*>(context);
        if (!data || width <= 0 || height <= 0)
            return 0;
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        sink->image.resize(bytes);
        std::memcpy(sink->image.data(), data, bytes);
        sink->frames.fetch_add(1);
        return 1;
    }
    static void release(void*) {}
};

void BM_TalvanoIdle(benchmark::State& state) {
    if (!loopback().ready) {
        state.SkipWithError("Kamailio did not start");
        return;
    }
    parlotest::EngineClient client(audioYaml);
    if (!client.started || !signIn(client)) {
        state.SkipWithError("the SIP engine did not register");
        return;
    }
    pumpFor(client, settleMs);
    for (auto _ : state)
        measure(state, getpid(), [&](int ms) { pumpFor(client, ms); });
}

void BM_TalvanoAudioCall(benchmark::State& state) {
    if (!loopback().ready || !loopback().startFarEnd("96", "opus/48000/2")) {
        state.SkipWithError("Kamailio or SIPp did not start");
        return;
    }
    parlotest::EngineClient client(audioYaml);
    if (!client.started || !signIn(client)) {
        state.SkipWithError("the SIP engine did not register");
        return;
    }
    const std::string id = client.place("sip:uas@talvano.test");
    if (id.empty() || !pumpUntil(client, [&] { return reached(client, id, "CURRENT"); })) {
        state.SkipWithError("the call was not answered");
        return;
    }
    pumpFor(client, settleMs);
    for (auto _ : state)
        measure(state, getpid(), [&](int ms) { pumpFor(client, ms); });
    client.hangUp(id);
    pumpUntil(client, [&] { return reached(client, id, "OVER"); }, 5000);
}

// The video far end: a second SIP engine in its own process, bob, sending the test pattern and answering.
struct VideoFarEnd {
    parlotest::SipPeer peer;
    bool ready = false;
    std::size_t answered = 0;
    bool videoOffered = false;
    nlohmann::json call;

    VideoFarEnd() {
        const std::string log = loopback().folder + "/video_far_end.log";
        ready = peer.start(log, videoYaml) &&
                peer.request({{"cmd", "applyCameraSettings"},
                              {"device", testPattern},
                              {"settings", {{"size", "640x480"}, {"rate", "30"}}}}) == true &&
                peer.signIn("bob", "talvano.test", "bob-Secret-2", loopback().route());
    }
    // Answers the next call with the media offered; true once it has.
    bool answer(const std::function<void(int ms)>& meanwhile, int timeoutMs = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (peer.eventsOf("incomingCallWithMedia").size() <= answered) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            meanwhile(50);
        }
        const auto incoming = peer.eventsOf("incomingCallWithMedia")[answered++];
        videoOffered = incoming.args.dump().find("MEDIA_TYPE_VIDEO") != std::string::npos;
        call = incoming.args[1];
        return peer.request({{"cmd", "accept"}, {"call", incoming.args[1]}}) == true;
    }
    // Frames a second that reached the far end's call renderer in its latest report.
    double receivedFps() const {
        double fps = 0;
        for (const auto& e : peer.eventsOf("frameRate")) {
            const auto& a = e.args;
            if (a.size() >= 3 && a[0].is_string() && a[0].get<std::string>().rfind("camera://", 0) != 0 &&
                a[2].get<double>() > 0)
                fps = a[1].get<double>() * 1000 / a[2].get<double>();
        }
        return fps;
    }
};

void BM_TalvanoVideoCall(benchmark::State& state) {
    if (!loopback().ready) {
        state.SkipWithError("Kamailio did not start");
        return;
    }
    VideoFarEnd farEnd;
    if (!farEnd.ready) {
        state.SkipWithError(("the video far end did not start: " + farEnd.peer.lastError()).c_str());
        return;
    }
    note("video far end registered");
    parlotest::EngineClient client(videoYaml);
    if (!client.started || !signIn(client)) {
        state.SkipWithError("the SIP engine did not register");
        return;
    }
    note("registered");
    applyCamera(client);
    // every renderer that starts decoding is shown, as the call view shows the far end and the preview
    std::vector<std::pair<std::string, std::unique_ptr<FrameSink>>> sinks;
    auto show = [&] {
        for (const auto& e : client.eventsOf("decodingStarted")) {
            const std::string renderer = e.args[0];
            if (std::any_of(sinks.begin(), sinks.end(), [&](const auto& s) { return s.first == renderer; }))
                continue;
            sinks.emplace_back(renderer, std::make_unique<FrameSink>());
            client.lib.set_renderer_frame_callback(&FrameSink::take, sinks.back().second.get(), &FrameSink::release,
                                                   renderer.c_str());
        }
        return false;
    };
    auto received = [&] {
        uint64_t frames = 0;
        for (const auto& [renderer, sink] : sinks)
            frames += renderer.rfind("camera://", 0) == 0 ? 0 : sink->frames.load();
        return frames;
    };
    const std::string id = client.place("sip:bob@talvano.test", true);
    if (id.empty() || !farEnd.answer([&](int ms) { pumpFor(client, ms); }) ||
        !pumpUntil(client, [&] { return !show() && reached(client, id, "CURRENT"); })) {
        state.SkipWithError("the video call was not answered");
        return;
    }
    note("video call answered");
    pumpUntil(client, show, settleMs);
    note("views shown");
    const uint64_t before = received();
    for (auto _ : state)
        measure(state, getpid(), [&](int ms) { pumpFor(client, ms); });
    state.counters["received_fps"] = static_cast<double>(received() - before) / windowSeconds;
    state.counters["far_end_fps"] = farEnd.receivedFps();
    for (const auto& [renderer, sink] : sinks)
        client.lib.reset_renderer_frame_callback(renderer.c_str(), sink.get());
    note("hanging up");
    client.hangUp(id);
    pumpUntil(client, [&] { return reached(client, id, "OVER"); }, 5000);
}

// ---------------------------------------------------------------------------------------------------
// linphone-desktop: its configuration in a temp HOME, commands to the running instance through its own
// command line ("call sip-address=..."), as its second instance hands them over.

struct Linphone {
    fs::path home;
    ChildProcess process;
    bool started = false;

    std::vector<std::string> environment() const {
        return {"env",
                "HOME=" + home.string(),
                "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                "DISPLAY=" + desktop().display,
                "DBUS_SESSION_BUS_ADDRESS=" + desktop().busAddress,
                "QT_QPA_PLATFORM=xcb"};
    }

    explicit Linphone(bool video) {
        static int made = 0;
        home = fs::path(loopback().folder) / ("linphone-" + std::to_string(++made));
        fs::create_directories(home / ".config/linphone");
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        const int rtp = freeUdpRange(4);
        const std::string proxy = "<sip:" + loopback().proxy() + ";transport=udp>";
        std::ofstream rc(home / ".config/linphone/linphonerc");
        rc << "[sip]\nsip_port=" << freshPort()
           << "\nsip_tcp_port=0\nsip_tls_port=0\ndefault_proxy=0\nipv6_enabled=0\n"
           << "[rtp]\naudio_rtp_port=" << rtp << "\nvideo_rtp_port=" << rtp + 2 << "\n"
           << "[proxy_0]\nreg_proxy=" << proxy << "\nreg_route=" << proxy
           << "\nreg_identity=\"alice\" <sip:alice@talvano.test>\nreg_expires=3600\nreg_sendregister=1\npublish=0\n"
           << "[auth_info_0]\nusername=alice\npasswd=alice-Secret-1\ndomain=talvano.test\n"
           << "[video]\ncapture=" << (video ? 1 : 0) << "\ndisplay=" << (video ? 1 : 0)
           << "\nautomatically_initiate=" << (video ? 1 : 0)
           << "\nautomatically_accept=" << (video ? 1 : 0) << "\nsize=vga\nframerate=30\n";
        rc.close();
        auto argv = environment();
        argv.push_back("linphone");
        started = process.start(argv, (home / "linphone.log").string());
    }

    // The registrar's challenge answered (the phone then keeps the digest in its configuration).
    bool registered() const {
        return waitUntil([&] { return readAll(home / ".config/linphone/linphonerc").find("ha1=") != std::string::npos; },
                         20000);
    }

    bool call(const std::string& uri) const {
        auto argv = environment();
        argv.push_back("linphone");
        argv.push_back("call sip-address=" + uri);
        ChildProcess second;
        return second.start(argv, (home / "command.log").string()) && second.waitExit(20000) == 0;
    }
};

bool linphoneReady(benchmark::State& state) {
    if (!onPath("linphone")) {
        state.SkipWithError("linphone-desktop is not installed (apt-get install linphone-desktop): skipped");
        return false;
    }
    if (!onPath("Xvfb") || !onPath("dbus-daemon")) {
        state.SkipWithError("linphone-desktop needs Xvfb and dbus-daemon (apt-get install xvfb dbus): skipped");
        return false;
    }
    if (!loopback().ready || !desktop().ready) {
        state.SkipWithError("Kamailio, Xvfb or the D-Bus session did not start");
        return false;
    }
    return true;
}

void BM_LinphoneIdle(benchmark::State& state) {
    if (!linphoneReady(state))
        return;
    Linphone phone(false);
    if (!phone.started || !phone.registered()) {
        state.SkipWithError("linphone-desktop did not register");
        return;
    }
    sleepMs(settleMs);
    for (auto _ : state)
        measure(state, phone.process.pid(), sleepMs);
}

void BM_LinphoneAudioCall(benchmark::State& state) {
    if (!linphoneReady(state))
        return;
    if (!loopback().startFarEnd("96", "opus/48000/2")) {
        state.SkipWithError("SIPp did not start");
        return;
    }
    Linphone phone(false);
    if (!phone.started || !phone.registered() || !phone.call("sip:uas@talvano.test") ||
        !waitUntil([] { return loopback().acknowledged() > 0; }, 20000)) {
        state.SkipWithError("linphone-desktop's call was not answered");
        return;
    }
    sleepMs(settleMs);
    for (auto _ : state)
        measure(state, phone.process.pid(), sleepMs);
}

void BM_LinphoneVideoCall(benchmark::State& state) {
    if (!linphoneReady(state))
        return;
    VideoFarEnd farEnd;
    if (!farEnd.ready) {
        state.SkipWithError(("the video far end did not start: " + farEnd.peer.lastError()).c_str());
        return;
    }
    Linphone phone(true);
    if (!phone.started || !phone.registered() || !phone.call("sip:bob@talvano.test") || !farEnd.answer(sleepMs)) {
        state.SkipWithError("linphone-desktop's video call was not answered");
        return;
    }
    // its command line calls with sound only: the far end adds the video, which the phone accepts
    if (!farEnd.videoOffered &&
        (farEnd.peer.request({{"cmd", "mediaChange"}, {"call", farEnd.call}, {"media", parlotest::audioMedia(true)}}) !=
             true ||
         !waitUntil([&] { return farEnd.receivedFps() > 0; }, 20000))) {
        state.SkipWithError("linphone-desktop took no video into its call");
        return;
    }
    sleepMs(settleMs);
    for (auto _ : state)
        measure(state, phone.process.pid(), sleepMs);
    state.counters["far_end_fps"] = farEnd.receivedFps();
}

// ---------------------------------------------------------------------------------------------------
// twinkle: its command line mode with a profile in a temp HOME, commands on its standard input (a FIFO
// held open here), its sound through the null sound server.

struct Twinkle {
    fs::path home;
    fs::path commands;
    int commandFd = -1;
    ChildProcess process;
    bool started = false;

    Twinkle() {
        static int made = 0;
        home = fs::path(loopback().folder) / ("twinkle-" + std::to_string(++made));
        fs::create_directories(home / ".twinkle");
        std::ofstream(home / ".twinkle/bench.cfg")
            << "user_name=alice\nuser_domain=talvano.test\nuser_display=alice\n"
            << "auth_name=alice\nauth_pass=alice-Secret-1\n"
            << "outbound_proxy=" << loopback().proxy() << "\nall_requests_to_proxy=yes\n"
            << "register_at_startup=yes\nregistration_time=3600\n"
            << "codecs=g711u,g711a\nptime=20\npres_publish_startup=no\n";
        const int rtp = freeUdpRange(6);
        std::ofstream(home / ".twinkle/twinkle.sys")
            << "dev_ringtone=alsa:default\ndev_speaker=alsa:default\ndev_mic=alsa:default\n"
            << "sip_udp_port=" << freshPort() << "\nrtp_port=" << rtp << "\n";
        const std::string server = "unix:" + nullSound().socket;
        std::ofstream(home / ".asoundrc") << "pcm.!default { type pulse server \"" << server << "\" }\n"
                                          << "ctl.!default { type pulse server \"" << server << "\" }\n";
        commands = home / "commands";
        if (mkfifo(commands.c_str(), 0600) != 0)
            return;
        // read and write: opening does not wait for the reader, and the reader never sees the end
        commandFd = open(commands.c_str(), O_RDWR | O_CLOEXEC);
        if (commandFd < 0)
            return;
        started = process.start({"sh", "-c", "exec env HOME=\"$0\" twinkle -c -f bench < \"$1\"", home.string(),
                                 commands.string()},
                                (home / "twinkle.out").string());
    }
    ~Twinkle() {
        process.stop();
        if (commandFd >= 0)
            ::close(commandFd);
    }
    Twinkle(const Twinkle&) = delete;
    Twinkle& operator=(const Twinkle&) = delete;

    bool registered() const {
        return waitUntil([&] { return readAll(home / "twinkle.out").find("registration succeeded") != std::string::npos; },
                         20000);
    }
    bool send(const std::string& command) const {
        const std::string line = command + "\n";
        return write(commandFd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
};

bool twinkleReady(benchmark::State& state) {
    if (!onPath("twinkle")) {
        state.SkipWithError("twinkle is not installed (apt-get install twinkle): skipped");
        return false;
    }
    if (!loopback().ready) {
        state.SkipWithError("Kamailio did not start");
        return false;
    }
    return true;
}

void BM_TwinkleIdle(benchmark::State& state) {
    if (!twinkleReady(state))
        return;
    Twinkle phone;
    if (!phone.started || !phone.registered()) {
        state.SkipWithError("twinkle did not register");
        return;
    }
    sleepMs(settleMs);
    for (auto _ : state)
        measure(state, phone.process.pid(), sleepMs);
}

void BM_TwinkleAudioCall(benchmark::State& state) {
    if (!twinkleReady(state))
        return;
    if (!nullSound().ready) {
        state.SkipWithError("twinkle's call needs a sound card with a clock: apt-get install pulseaudio: skipped");
        return;
    }
    // twinkle has no Opus: the far end answers its G.711u
    if (!loopback().startFarEnd("0", "PCMU/8000")) {
        state.SkipWithError("SIPp did not start");
        return;
    }
    Twinkle phone;
    if (!phone.started || !phone.registered() || !phone.send("call sip:uas@talvano.test") ||
        !waitUntil([] { return loopback().acknowledged() > 0; }, 20000)) {
        state.SkipWithError("twinkle's call was not answered");
        return;
    }
    sleepMs(settleMs);
    for (auto _ : state)
        measure(state, phone.process.pid(), sleepMs);
    phone.send("bye");
}

void windowed(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
}

BENCHMARK(BM_TalvanoIdle)->Apply(windowed);
BENCHMARK(BM_LinphoneIdle)->Apply(windowed);
BENCHMARK(BM_TwinkleIdle)->Apply(windowed);
BENCHMARK(BM_TalvanoAudioCall)->Apply(windowed);
BENCHMARK(BM_LinphoneAudioCall)->Apply(windowed);
BENCHMARK(BM_TwinkleAudioCall)->Apply(windowed);
BENCHMARK(BM_TalvanoVideoCall)->Apply(windowed);
BENCHMARK(BM_LinphoneVideoCall)->Apply(windowed);

} // namespace

int main(int argc, char** argv) {
    using benchsupport::Ratio;
    const int status = benchsupport::runWithRatios(
        argc, argv,
        {Ratio{"idle CPU, Talvano / linphone-desktop", "BM_TalvanoIdle", "BM_LinphoneIdle", "cpu_percent"},
         Ratio{"idle RSS, Talvano / linphone-desktop (goal <= 0.5)", "BM_TalvanoIdle", "BM_LinphoneIdle", "rss_mb"},
         Ratio{"idle wake-ups, Talvano / linphone-desktop", "BM_TalvanoIdle", "BM_LinphoneIdle", "wakeups_per_s"},
         Ratio{"audio call CPU, Talvano / linphone-desktop (goal <= 1.0)", "BM_TalvanoAudioCall",
               "BM_LinphoneAudioCall", "cpu_percent"},
         Ratio{"audio call RSS, Talvano / linphone-desktop (goal <= 0.5)", "BM_TalvanoAudioCall",
               "BM_LinphoneAudioCall", "rss_mb"},
         Ratio{"idle CPU, Talvano / twinkle", "BM_TalvanoIdle", "BM_TwinkleIdle", "cpu_percent"},
         Ratio{"idle RSS, Talvano / twinkle", "BM_TalvanoIdle", "BM_TwinkleIdle", "rss_mb"},
         Ratio{"audio call CPU, Talvano / twinkle", "BM_TalvanoAudioCall", "BM_TwinkleAudioCall", "cpu_percent"},
         Ratio{"audio call RSS, Talvano / twinkle", "BM_TalvanoAudioCall", "BM_TwinkleAudioCall", "rss_mb"},
         Ratio{"video call CPU, Talvano / linphone-desktop (goal <= 1.0)", "BM_TalvanoVideoCall",
               "BM_LinphoneVideoCall", "cpu_percent"}});
    tearDown();
    return status;
}
