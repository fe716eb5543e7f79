#pragma once

// The frames our engine's renderers hand over, taken as a view's texture takes them.
#include "../engine_client.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace parlotest {

// Frames that reached one renderer's callback: arrival times and the last picture.
struct Frames {
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> at;
    int width = 0, height = 0;
    std::vector<uint8_t> last;
    std::atomic<bool> released{false};

    static uint8_t take(void* context, const uint8_t* data, int64_t, int32_t w, int32_t h) {
        auto* f = static_cast<Frames*>(context);
        std::lock_guard lock(f->mutex);
        f->at.push_back(std::chrono::steady_clock::now());
        f->width = w;
        f->height = h;
        f->last.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        return 1;
    }
    static void release(void* context) { static_cast<Frames*>(context)->released = true; }

    std::size_t count() {
        std::lock_guard lock(mutex);
        return at.size();
    }
    // Frames a second from arrival `from` to the last one.
    double rateSince(std::size_t from) {
        std::lock_guard lock(mutex);
        if (at.size() < from + 2)
            return 0;
        double seconds = std::chrono::duration<double>(at.back() - at[from]).count();
        return seconds > 0 ? static_cast<double>(at.size() - 1 - from) / seconds : 0;
    }
    std::vector<uint8_t> picture() {
        std::lock_guard lock(mutex);
        return last;
    }
    // The colour (BGRA) at a point given in fractions of the picture.
    std::array<int, 3> colourAt(double fx, double fy) {
        std::lock_guard lock(mutex);
        if (last.empty() || width <= 0 || height <= 0)
            return {-1, -1, -1};
        int x = static_cast<int>(fx * width), y = static_cast<int>(fy * height);
        const uint8_t* p = last.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(x)) * 4;
        return {p[2], p[1], p[0]};
    }
};

// The frames of each renderer by its id.
using FrameSinks = std::map<std::string, std::unique_ptr<Frames>>;

// Every renderer that started decoding and has no sink yet gets one.
inline void takeNewRenderers(EngineClient& client, FrameSinks& sinks) {
    for (const auto& e : client.eventsOf("decodingStarted")) {
        std::string id = e.args[0];
        if (!sinks.count(id)) {
            auto& frames = sinks[id];
            frames = std::make_unique<Frames>();
            client.lib.set_renderer_frame_callback(&Frames::take, frames.get(), &Frames::release, id.c_str());
        }
    }
}

inline void releaseRenderers(EngineClient& client, FrameSinks& sinks) {
    for (auto& [id, frames] : sinks)
        client.lib.reset_renderer_frame_callback(id.c_str(), frames.get());
}

} // namespace parlotest
