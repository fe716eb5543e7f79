// A second SIP engine in a process of its own for the video tests: it signs in, answers every call with
// the media the engine offers and counts the frames that reach its frame callbacks. It reports on
// standard output, one line each: "registered", "decodingStarted <kind> <w> <h>", "decodingStopped <kind>"
// and every second "fps <kind> <frames in the last second> <w>x<h>", kind being "call" for a call's
// renderer and "camera" for the preview. Its cameras capture at the size given; it ends after the given
// number of seconds or on SIGTERM.
#include "../engine_client.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace parlotest;

namespace {

// Runs one engine from the command line and prints what becomes of its calls and frames. main
// installs a hook for the engine's events, adds and registers the account, sets the cameras' size,
// and then loops, executing callbacks and printing rates once a second. The hook gives a renderer
// that starts decoding a Counter; onFrame fills it and the loop reads it, which is why its fields
// are atomic. The hook has to be in place before the account is registered, and the counters must
// outlive the client.
std::atomic<bool> quit{false};

struct Counter {
    std::atomic<uint64_t> frames{0};
    std::atomic<int> width{0};
    std::atomic<int> height{0};
};

// context is the Counter handed over with the callback. A call without data returns 0 before
// anything is counted, so the totals hold real pictures only.
uint8_t onFrame(void* context, const uint8_t* data, int64_t, int32_t width, int32_t height) {
    auto* counter = static_cast<Counter*>(context);
    if (!data)
        return 0;
    counter->width = width;
    counter->height = height;
    counter->frames.fetch_add(1);
    return 1;
}

// The counters map owns the contexts, so there is nothing to free when the engine lets go of one.
void noRelease(void*) {}

std::string kindOf(const std::string& renderer) {
    return renderer.rfind("camera://", 0) == 0 ? "camera" : "call";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s <route> <user> <password> <seconds> <capture size>\n", argv[0]);
        return 2;
    }
    // The handler just sets the flag; the loop in main sees it and ends in the normal way, with
    // the client taken down.
    std::signal(SIGTERM, [](int) { quit = true; });
    // Line by line even into a pipe or file, where stdout is otherwise held back in blocks and a
    // reader would get the reports late. It has to come before the first output.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string route = argv[1], user = argv[2], password = argv[3];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(argv[4]));

    auto client = std::make_unique<EngineClient>("sip:\n  port: 0\n  audioFiles: true\n  videoTestPattern: true\n");
    if (!client->started)
        return 1;
    auto& lib = client->lib;
    lib.command({{"cmd", "waitTimeout"}, {"ms", 50}});
    std::map<std::string, std::unique_ptr<Counter>> counters; // kept to the end: callbacks may still run
    std::map<std::string, Counter*> current;
    client->hook = [&](const Event& e) -> uint8_t {
        if (e.slot == "incomingCallWithMedia") {
            client->accept(e.args[1].get<std::string>());
        } else if (e.slot == "registrationStateChanged" && e.args[1] == "REGISTERED") {
            std::printf("registered\n");
        } else if (e.slot == "decodingStarted") {
            std::string id = e.args[0];
            std::printf("decodingStarted %s %d %d\n", kindOf(id).c_str(), e.args[2].get<int>(), e.args[3].get<int>());
            if (!current.count(id)) {
                // The number makes the key new for each start: a renderer "a" that stops and
                // starts again gets "a#0" and then "a#1", so the old counter is not replaced while
                // a late callback may still use it.
                auto& counter = counters[id + "#" + std::to_string(counters.size())];
                counter = std::make_unique<Counter>();
                current[id] = counter.get();
                lib.set_renderer_frame_callback(&onFrame, counter.get(), &noRelease, id.c_str());
            }
        } else if (e.slot == "decodingStopped") {
            std::string id = e.args[0];
            std::printf("decodingStopped %s\n", kindOf(id).c_str());
            if (auto it = current.find(id); it != current.end()) {
                lib.reset_renderer_frame_callback(id.c_str(), it->second);
                // Only the entry in current goes, which ends the fps lines for this renderer; the
                // Counter stays in counters.
                current.erase(it);
            }
        }
        return 0;
    };

    const auto cameras = client->stringList(lib.parlokit_bindings_VideoController_getDeviceList(client->queue));
    auto* type = lib.text("SIP");
    auto details =
        client->stringMap(lib.parlokit_bindings_ConfigurationController_getAccountTemplate__String(client->queue, type));
    lib.parlokit_std_string_release_handle(type);
    details["Account.username"] = user;
    details["Account.hostname"] = "talvano.test";
    details["Account.password"] = password;
    details["Account.routeset"] = route;
    details["Account.keepAliveEnabled"] = "false";
    auto* map = client->toNative(details);
    auto* id = lib.text("talvano");
    lib.takeText(lib.parlokit_bindings_ConfigurationController_addAccount__MapOf_String_to_String_String(
        client->queue, map, id));
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(map);
    lib.parlokit_bindings_ConfigurationController_sendRegister__String_Boolean(client->queue, id, 1);
    lib.parlokit_std_string_release_handle(id);
    // The size is set before the loop below first executes callbacks, and so before a call is
    // accepted there.
    for (const auto& name : cameras) {
        auto* device = lib.text(name);
        auto* settings = client->toNative(std::map<std::string, std::string>{{"size", argv[5]}});
        lib.parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String(client->queue, device,
                                                                                          settings);
        lib.parlokit_bindings_MapOf_String_to_String_release_handle(settings);
        lib.parlokit_std_string_release_handle(device);
    }

    // Totals at the last report. A counter not seen yet starts at 0, and keying by pointer works
    // because counters are never freed during the loop, so no address comes back for another
    // renderer.
    std::map<Counter*, uint64_t> before;
    auto nextReport = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!quit && std::chrono::steady_clock::now() < until) {
        if (lib.parlokit_library_wait_for_callbacks(client->queue) == 1)
            lib.parlokit_library_execute_callbacks(client->queue);
        if (std::chrono::steady_clock::now() < nextReport)
            continue;
        // Moved on from the planned time, not from now, so small delays do not add up.
        nextReport += std::chrono::seconds(1);
        for (const auto& [renderer, counter] : current) {
            uint64_t frames = counter->frames.load();
            std::printf("fps %s %llu %dx%d\n", kindOf(renderer).c_str(),
                        static_cast<unsigned long long>(frames - before[counter]), counter->width.load(),
                        counter->height.load());
            before[counter] = frames;
        }
    }
    // Explicitly here, because counters and current were declared after client and would otherwise
    // be destroyed before it, with the hook and the frame callbacks still pointing at them.
    client.reset();
    return 0;
}
