// A second SIP engine in a process of its own, for the tests: the same libparlo_bindings through the
// same dlopen path as the application, driven by one JSON object per line on standard input.
//
// Requests: {"req": <number>, "cmd": <name>, ...arguments} (the names: see run() below; the account is
// always the application's "talvano"); every request is answered by
// {"reply": <number>, "result": <value>} (or "error": <text>). Every listener event is written as
// {"event": <slot>, "listener": <name>, "args": [...]}. The engine's own log goes to standard error.
// Every renderer that starts decoding gets a frame callback, as a view showing it would; about once a
// second each reports {"event": "frameRate", "listener": "peer", "args": [<renderer>, <frames>,
// <milliseconds they came in>, <width>, <height>, <[r, g, b] of the latest frame at the centre and at the
// middles of its quarters>]}.
// The relay side of a file transfer: "relayReceive" connects to the relay and announces the transfer's
// hash before it answers, then writes what arrives into a file; "relaySend" connects, announces the hash
// and sends a file once the relay says "read". Each ends with {"event": "relayReceived" or "relaySent",
// "listener": "peer", "args": [<file>, <bytes>, <error or "">]}.
#include "../../engine_client.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using json = nlohmann::json;
using parlotest::EngineClient;

namespace {

const char* const accountId = "talvano";

// The protocol's own descriptor: the stack and the engine may print to standard output.
FILE* protocol = nullptr;
std::mutex writing;

void writeLine(const json& line) {
    std::lock_guard lock(writing);
    std::string text = line.dump(-1, ' ', false, json::error_handler_t::replace);
    std::fprintf(protocol, "%s\n", text.c_str());
    std::fflush(protocol);
}

// The ABI's handles for one call, released when it goes.
struct Texts {
    explicit Texts(EngineClient& c) : client(c) {}
    ~Texts() {
        for (auto* h : made)
            client.lib.parlokit_std_string_release_handle(h);
    }
    parlo_string* operator()(const std::string& value) {
        made.push_back(client.lib.text(value));
        return made.back();
    }
    EngineClient& client;
    std::vector<parlo_string*> made;
};

// Frames that reached one renderer's callback (on the engine's thread).
// The centre, then the middles of the quarters: top left, top right, bottom left, bottom right.
const std::array<std::pair<double, double>, 5> samplePoints = {
    std::pair{0.5, 0.5}, std::pair{0.25, 0.25}, std::pair{0.75, 0.25}, std::pair{0.25, 0.75}, std::pair{0.75, 0.75}};

struct FrameCounter {
    std::mutex mutex;
    std::array<std::array<int, 3>, 5> colours{}; // at samplePoints, red, green, blue
    std::atomic<uint64_t> frames{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    uint64_t reported = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

    static uint8_t take(void* context, const uint8_t* data, int64_t, int32_t width, int32_t height) {
        auto* counter = static_cast<FrameCounter*>(context);
        if (!data)
            return 0;
        counter->width = width;
        counter->height = height;
        {
            // a few points of the latest frame, so that a test can tell what picture arrives
            std::lock_guard lock(counter->mutex);
            for (std::size_t i = 0; i < samplePoints.size(); ++i) {
                const int x = static_cast<int>(samplePoints[i].first * width);
                const int y = static_cast<int>(samplePoints[i].second * height);
                const uint8_t* p = data + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)) * 4;
                counter->colours[i] = {p[2], p[1], p[0]}; // BGRA rows
            }
        }
        counter->frames.fetch_add(1);
        return 1;
    }
    json sampled() {
        std::lock_guard lock(mutex);
        json out = json::array();
        for (const auto& c : colours)
            out.push_back({c[0], c[1], c[2]});
        return out;
    }
    static void release(void*) {}
};

// The renderers being decoded and their counters; counters are kept to the end, as a frame callback may
// still be running when its renderer stops.
struct Renderers {
    std::vector<std::unique_ptr<FrameCounter>> kept;
    std::map<std::string, FrameCounter*> current;

    void seen(EngineClient& client, const parlotest::Event& e) {
        if (e.args.empty() || !e.args[0].is_string())
            return;
        const std::string id = e.args[0].get<std::string>();
        if (e.slot == "decodingStarted" && !current.count(id)) {
            kept.push_back(std::make_unique<FrameCounter>());
            current[id] = kept.back().get();
            client.lib.set_renderer_frame_callback(&FrameCounter::take, kept.back().get(), &FrameCounter::release,
                                                   id.c_str());
        } else if (e.slot == "decodingStopped") {
            if (auto it = current.find(id); it != current.end()) {
                client.lib.reset_renderer_frame_callback(id.c_str(), it->second);
                current.erase(it);
            }
        }
    }
    void report() {
        const auto now = std::chrono::steady_clock::now();
        for (auto& [id, counter] : current) {
            if (now - counter->since < std::chrono::seconds(1))
                continue;
            const uint64_t frames = counter->frames.load();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - counter->since).count();
            writeLine({{"event", "frameRate"},
                       {"listener", "peer"},
                       {"args",
                        {id, frames - counter->reported, ms, counter->width.load(), counter->height.load(),
                         counter->sampled()}}});
            counter->reported = frames;
            counter->since = now;
        }
    }
};

// The relay exchanges under way; each ends by itself at the latest after its time-out.
struct RelayExchanges {
    std::atomic<bool> stop{false};
    std::vector<std::thread> running;
    ~RelayExchanges() { end(); }
    void end() {
        stop = true;
        for (auto& t : running) {
            if (t.joinable())
                t.join();
        }
        running.clear();
    }
};
RelayExchanges relays;

// A TCP connection to the relay's "host:port" on which the hash is already written; -1 on failure.
int relayConnection(const std::string& address, const std::string& hash) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos)
        throw std::runtime_error("the relay address is not host:port: " + address);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
    if (inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr) != 1)
        throw std::runtime_error("the relay host is no IPv4 address: " + address);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("no socket");
    // so that a reader sees the stop flag
    timeval wake{0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        send(fd, hash.data(), hash.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(hash.size())) {
        close(fd);
        throw std::runtime_error("cannot reach the relay at " + address);
    }
    return fd;
}

// Reads `size` bytes, or what came before the relay closed, the time-out or the stop.
std::string relayRead(int fd, std::size_t size, std::chrono::steady_clock::time_point deadline, std::string& error) {
    std::string got;
    char buffer[64 * 1024];
    while (got.size() < size && !relays.stop) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = "time-out";
            break;
        }
        const ssize_t n = recv(fd, buffer, std::min(sizeof buffer, size - got.size()), 0);
        if (n == 0) {
            error = "the relay closed the connection";
            break;
        }
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

json relayReceive(const json& r) {
    const std::string file = r.at("file").get<std::string>();
    const std::size_t size = r.at("size").get<std::size_t>();
    const int timeoutMs = r.value("timeoutMs", 30000);
    const int fd = relayConnection(r.at("relay").get<std::string>(), r.at("hash").get<std::string>());
    relays.running.emplace_back([fd, file, size, timeoutMs] {
        std::string error;
        const std::string got =
            relayRead(fd, size, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), error);
        close(fd);
        std::ofstream(file, std::ios::binary) << got;
        writeLine({{"event", "relayReceived"}, {"listener", "peer"}, {"args", {file, got.size(), error}}});
    });
    return true;
}

json relaySend(const json& r) {
    const std::string file = r.at("file").get<std::string>();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int timeoutMs = r.value("timeoutMs", 30000);
    const int fd = relayConnection(r.at("relay").get<std::string>(), r.at("hash").get<std::string>());
    relays.running.emplace_back([fd, file, bytes = std::move(bytes), timeoutMs] {
        std::string error;
        const std::string word =
            relayRead(fd, 4, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), error);
        std::size_t sent = 0;
        if (word == "read") {
            while (sent < bytes.size()) {
                const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    error = "cannot write to the relay";
                    break;
                }
                sent += static_cast<std::size_t>(n);
            }
        } else if (error.empty()) {
            error = "the relay said " + word;
        }
        close(fd);
        writeLine({{"event", "relaySent"}, {"listener", "peer"}, {"args", {file, sent, error}}});
    });
    return true;
}

// The login's steps: the template, its keys, the codecs by name in the given order, REGISTER.
json signIn(EngineClient& client, const json& r) {
    auto& lib = client.lib;
    Texts t(client);
    auto details =
        client.stringMap(lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client.queue, t("SIP")));
    details["Account.type"] = "SIP";
    details["Account.upnpEnabled"] = "false";
    details["Account.username"] = r.at("user").get<std::string>();
    details["Account.hostname"] = r.at("host").get<std::string>();
    details["Account.password"] = r.value("password", std::string());
    details["Account.localPort"] = "51111";
    details["Account.keepAliveEnabled"] = "false";
    if (r.contains("route"))
        details["Account.routeset"] = r.at("route").get<std::string>();
    if (r.contains("details")) {
        for (const auto& [key, value] : r.at("details").items())
            details[key] = value.get<std::string>();
    }
    auto* map = client.toNative(details);
    std::string added = lib.takeText(
        lib.parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(client.queue, map,
                                                                                                t(accountId)));
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(map);

    json chosen =
        client.setActiveCodecs(accountId, r.value("codecs", std::vector<std::string>{"Opus", "G.711a", "G.711u"}));
    lib.parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(client.queue, t(accountId), 1);
    return {{"account", added}, {"codecs", chosen}};
}

json mediaOf(const json& r, const char* key) {
    return r.contains(key) ? r.at(key) : json(parlotest::audioMedia(false));
}

// One request on the pumping thread; its result.
json run(std::unique_ptr<EngineClient>& client, Renderers& renderers, const json& r, bool& quit) {
    const std::string cmd = r.value("cmd", std::string());
    if (cmd == "start") {
        client.reset();
        renderers.current.clear();
        client = std::make_unique<EngineClient>(r.value("yaml", std::string("sip:\n  port: 0\n  audioFiles: true\n")));
        if (!client->started)
            throw std::runtime_error("the engine did not start");
        // the pump's wait wakes at least this often, so requests are served
        client->lib.command({{"cmd", "waitTimeout"}, {"ms", 20}});
        client->hook = [&renderers, engine = client.get()](const parlotest::Event& e) {
            writeLine({{"event", e.slot}, {"listener", e.listener}, {"args", e.args}});
            if (e.slot == "decodingStarted" || e.slot == "decodingStopped")
                renderers.seen(*engine, e);
            return uint8_t{0};
        };
        return true;
    }
    if (cmd == "quit") {
        quit = true;
        return true;
    }
    if (cmd == "relayReceive")
        return relayReceive(r);
    if (cmd == "relaySend")
        return relaySend(r);
    if (!client)
        throw std::runtime_error("no engine: start it first");
    auto& lib = client->lib;
    const int32_t q = client->queue;
    Texts t(*client);
    auto str = [&](const char* key) { return r.at(key).get<std::string>(); };
    if (cmd == "signIn")
        return signIn(*client, r);
    if (cmd == "setActive") {
        lib.parlokit_bindings_ConfigurationController_setAccountActive__String_Boolean(q, t(accountId),
                                                                                      r.value("active", true) ? 1 : 0);
        return true;
    }
    if (cmd == "place") {
        auto* media = client->toNative(mediaOf(r, "media").get<std::vector<std::map<std::string, std::string>>>());
        std::string id = lib.takeText(
            lib.parlokit_bindings_CallController_placeCallWithMedia__String_String_ListOf_bindingsMapOf_String_to_String(
                q, t(accountId), t(str("uri")), media));
        lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(media);
        return id;
    }
    if (cmd == "accept")
        return client->accept(str("call"));
    if (cmd == "hangUp")
        return client->hangUp(str("call"));
    if (cmd == "hold")
        return lib.parlokit_bindings_CallController_hold__String_String(q, t(accountId), t(str("call"))) != 0;
    if (cmd == "unhold")
        return lib.parlokit_bindings_CallController_unhold__String_String(q, t(accountId), t(str("call"))) != 0;
    if (cmd == "transfer")
        return lib.parlokit_bindings_CallController_transfer__String_String_String(q, t(accountId), t(str("call")),
                                                                                   t(str("target"))) != 0;
    if (cmd == "record")
        return lib.parlokit_bindings_CallController_toggleRecording__String_String(q, t(accountId),
                                                                                   t(str("call"))) != 0;
    if (cmd == "mediaChange") {
        auto* media = client->toNative(mediaOf(r, "media").get<std::vector<std::map<std::string, std::string>>>());
        bool ok = lib.parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String(
                      q, t(accountId), t(str("call")), media) != 0;
        lib.parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(media);
        return ok;
    }
    if (cmd == "join")
        return lib.parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
                   q, t(accountId), t(str("call")), t(accountId), t(str("call2")), 1, r.value("audioOnly", true) ? 1 : 0) !=
               0;
    if (cmd == "addParticipant")
        return lib.parlokit_bindings_CallController_addParticipant__String_String_String_String(
                   q, t(accountId), t(str("call")), t(accountId), t(str("conf"))) != 0;
    if (cmd == "conferences")
        return client->stringList(lib.parlokit_bindings_CallController_getConferenceList__String(q, t(accountId)));
    if (cmd == "conferenceDetails")
        return client->stringMap(
            lib.parlokit_bindings_CallController_getConferenceDetails__String_String(q, t(accountId), t(str("conf"))));
    if (cmd == "accountDetails")
        return client->stringMap(lib.parlokit_bindings_ConfigurationController_getAccountDetails__String(q, t(accountId)));
    if (cmd == "dtmf") {
        lib.parlokit_bindings_CallController_playDTMF__String(q, t(str("keys")));
        return true;
    }
    if (cmd == "details")
        return client->callDetails(str("call"));
    if (cmd == "callList")
        return client->stringList(lib.parlokit_bindings_CallController_getCallList__String(q, t(accountId)));
    if (cmd == "message") {
        auto* content = client->toNative(r.at("content").get<std::map<std::string, std::string>>());
        uint64_t id = lib.parlokit_bindings_ConfigurationController_sendTextMessage__String_String_MapOf_String_to_String(
            q, t(accountId), t(str("to")), content);
        lib.parlokit_bindings_MapOf_String_to_String_release_handle(content);
        return id;
    }
    if (cmd == "switchInput")
        return lib.parlokit_bindings_CallController_switchInput__String_String_String(q, t(accountId), t(str("call")),
                                                                                      t(str("resource"))) != 0;
    if (cmd == "cameras")
        return client->stringList(lib.parlokit_bindings_VideoController_getDeviceList(q));
    if (cmd == "cameraSettings")
        return client->stringMap(lib.parlokit_bindings_VideoController_getSettings__String(q, t(str("device"))));
    if (cmd == "applyCameraSettings") {
        auto* settings = client->toNative(r.at("settings").get<std::map<std::string, std::string>>());
        lib.parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String(q, t(str("device")),
                                                                                          settings);
        lib.parlokit_bindings_MapOf_String_to_String_release_handle(settings);
        return true;
    }
    if (cmd == "publish") {
        lib.parlokit_bindings_PresenceController_publish__String_Boolean_String(q, t(accountId),
                                                                               r.value("online", true) ? 1 : 0,
                                                                               t(r.value("note", std::string())));
        return true;
    }
    if (cmd == "subscribe") {
        lib.parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean(
            q, t(accountId), t(str("uri")), r.value("subscribe", true) ? 1 : 0);
        return true;
    }
    throw std::runtime_error("unknown command: " + cmd);
}

} // namespace

int main() {
    // Standard output becomes the protocol's alone; anything else printed there goes to the log.
    int out = dup(1);
    dup2(2, 1);
    protocol = fdopen(out, "w");
    if (!protocol)
        return 2;

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<json> requests;
    bool inputEnded = false;
    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line.empty())
                continue;
            json r = json::parse(line, nullptr, false);
            if (r.is_discarded()) {
                writeLine({{"reply", nullptr}, {"error", "not JSON: " + line}});
                continue;
            }
            std::lock_guard lock(mutex);
            requests.push_back(std::move(r));
        }
        std::lock_guard lock(mutex);
        inputEnded = true;
        arrived.notify_all();
    });

    Renderers renderers; // outlives the engine: its frame callbacks point here
    std::unique_ptr<EngineClient> client;
    bool quit = false;
    while (!quit) {
        std::deque<json> batch;
        {
            std::unique_lock lock(mutex);
            if (!client)
                arrived.wait_for(lock, std::chrono::milliseconds(20), [&] { return !requests.empty() || inputEnded; });
            batch.swap(requests);
            if (batch.empty() && inputEnded)
                break;
        }
        for (const auto& r : batch) {
            json reply = {{"reply", r.value("req", json())}};
            try {
                reply["result"] = run(client, renderers, r, quit);
            } catch (const std::exception& e) {
                reply["error"] = e.what();
            }
            writeLine(reply);
            if (quit)
                break;
        }
        if (client && !quit) {
            // the wait returns at the latest after the time-out set at start
            if (client->lib.parlokit_library_wait_for_callbacks(client->queue) == 1)
                client->lib.parlokit_library_execute_callbacks(client->queue);
            renderers.report();
        }
    }
    client.reset();
    relays.end();
    writeLine({{"event", "exited"}, {"listener", "peer"}, {"args", json::array()}});
    std::fclose(protocol);
    // the reader may still block on standard input
    reader.detach();
    std::_Exit(0);
}
