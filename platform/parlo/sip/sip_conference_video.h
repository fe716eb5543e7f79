#pragma once

#include "platform/parlo/sip_backend.h"

#include <mediastreamer2/msvideo.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct SwsContext;

namespace platform::parlo::sip {

// One participant's place in a conference's mixed video, in its pixels; empty when the layout hides it.
struct Tile {
    std::string key; // the participant's stream ("host_video_0", or the call id + "_video_0")
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// The tiles of `keys` (in participant order) by layout number: 0 a grid, 1 the active one big under a row of
// small ones, 2 the active one alone.
std::vector<Tile> layoutTiles(uint32_t layout, int width, int height, const std::vector<std::string>& keys,
                              std::size_t active);

// A conference's mixed video: every participant's decoded picture scaled into its tile of one frame (keeping
// its shape), and the frame handed to the conference's renderer at most at the capture rate. Pictures come
// from the display filters' threads; arrange() from the stack's.
class ConferenceMixer {
public:
    ConferenceMixer(SipHost& host, std::string renderer, float fps);
    ~ConferenceMixer();
    ConferenceMixer(const ConferenceMixer&) = delete;
    ConferenceMixer& operator=(const ConferenceMixer&) = delete;

    void arrange(int width, int height, std::vector<Tile> tiles);
    void picture(const std::string& key, const MSPicture& picture);
    // No frame goes out any more; the renderer's decoding ends if it had started.
    void stop();

private:
    struct Placed {
        SwsContext* context = nullptr;
        int x = 0, y = 0, w = 0, h = 0;
    };
    void clear(int x, int y, int w, int h);
    void place(const std::string& key, const Tile& tile, const MSPicture& picture);

    SipHost& _host;
    const std::string _renderer;
    const std::chrono::microseconds _period;
    std::mutex _mutex;
    int _width = 0;
    int _height = 0;
    std::vector<Tile> _tiles;
    std::map<std::string, Placed> _placed;
    std::vector<uint8_t> _frame; // BGRA rows
    bool _started = false;
    bool _resized = false;
    bool _stopped = false;
    std::chrono::steady_clock::time_point _sent{};
    int64_t _stamp = 0;
};

} // namespace platform::parlo::sip
