// The video of conferences mixed here. The stack's own video conference only switches one participant's
// stream through to the others, so the layouts are composed here from the members' decoded pictures, which
// their calls' display filters see anyway. The far ends keep their plain video calls with our camera.
#include "platform/parlo/sip/sip_conference_video.h"
#include "platform/parlo/sip/sip_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace platform::parlo::sip {

namespace {

constexpr const char* hostStream = "host_video_0";

} // namespace

std::vector<Tile> layoutTiles(uint32_t layout, int width, int height, const std::vector<std::string>& keys,
                              std::size_t active) {
    std::vector<Tile> tiles;
    const int n = static_cast<int>(keys.size());
    if (n == 0 || width <= 0 || height <= 0)
        return tiles;
    if (active >= keys.size())
        active = 0;
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + cols - 1) / cols;
    int small = 0;
    for (int i = 0; i < n; ++i) {
        Tile t;
        t.key = keys[static_cast<std::size_t>(i)];
        const bool isActive = static_cast<std::size_t>(i) == active;
        if (layout == 1) {
            if (isActive) {
                t.y = height / 5;
                t.w = width;
                t.h = height - height / 5;
            } else {
                t.x = small++ * (width / 5);
                t.w = width / 5;
                t.h = height / 5;
            }
        } else if (layout == 2) {
            if (isActive) {
                t.w = width;
                t.h = height;
            }
        } else {
            t.w = width / cols;
            t.h = height / rows;
            t.x = (i % cols) * t.w;
            t.y = (i / cols) * t.h;
        }
        tiles.push_back(std::move(t));
    }
    return tiles;
}

ConferenceMixer::ConferenceMixer(SipHost& host, std::string renderer, float fps)
    : _host(host), _renderer(std::move(renderer)),
      _period(static_cast<int64_t>(1e6 / std::clamp(fps, 1.0f, 60.0f))) {}

ConferenceMixer::~ConferenceMixer() {
    for (auto& [key, placed] : _placed)
        sws_freeContext(placed.context);
}

void ConferenceMixer::arrange(int width, int height, std::vector<Tile> tiles) {
    std::lock_guard lock(_mutex);
    if (width != _width || height != _height) {
        _resized = _started;
        _width = width;
        _height = height;
        _frame.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    }
    _tiles = std::move(tiles);
    // a new arrangement starts from black: nothing stays where a tile was
    clear(0, 0, _width, _height);
    for (auto& [key, placed] : _placed)
        placed.w = placed.h = 0;
}

void ConferenceMixer::clear(int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row) {
        uint8_t* p = _frame.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(_width) +
                                      static_cast<std::size_t>(x)) * 4;
        for (int col = 0; col < w; ++col, p += 4) {
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
    }
}

void ConferenceMixer::picture(const std::string& key, const MSPicture& picture) {
    if (picture.w <= 0 || picture.h <= 0)
        return;
    std::shared_ptr<FrameSink> sink;
    bool started = false, resized = false;
    std::lock_guard lock(_mutex);
    if (_stopped || _frame.empty())
        return;
    auto tile = std::find_if(_tiles.begin(), _tiles.end(), [&](const Tile& t) { return t.key == key; });
    if (tile == _tiles.end() || tile->w <= 0 || tile->h <= 0)
        return;
    // the picture keeps its shape, centred in its tile
    int w = tile->w, h = static_cast<int>(static_cast<int64_t>(tile->w) * picture.h / picture.w);
    if (h > tile->h) {
        h = tile->h;
        w = static_cast<int>(static_cast<int64_t>(tile->h) * picture.w / picture.h);
    }
    if (w <= 0 || h <= 0)
        return;
    const int x = tile->x + (tile->w - w) / 2, y = tile->y + (tile->h - h) / 2;
    Placed& placed = _placed[key];
    if (placed.x != x || placed.y != y || placed.w != w || placed.h != h) {
        clear(tile->x, tile->y, tile->w, tile->h);
        placed.x = x;
        placed.y = y;
        placed.w = w;
        placed.h = h;
    }
    placed.context = sws_getCachedContext(placed.context, picture.w, picture.h, AV_PIX_FMT_YUV420P, w, h,
                                          AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!placed.context)
        return;
    uint8_t* out[4] = {_frame.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                                        static_cast<std::size_t>(x)) * 4,
                       nullptr, nullptr, nullptr};
    int outStrides[4] = {_width * 4, 0, 0, 0};
    const uint8_t* in[4] = {picture.planes[0], picture.planes[1], picture.planes[2], nullptr};
    int inStrides[4] = {picture.strides[0], picture.strides[1], picture.strides[2], 0};
    sws_scale(placed.context, in, inStrides, 0, picture.h, out, outStrides);

    // one frame a capture period, whichever participant's picture comes in then
    auto now = std::chrono::steady_clock::now();
    if (_started && now - _sent < _period - std::chrono::milliseconds(3))
        return;
    _sent = now;
    if (!_started) {
        _started = true;
        started = true;
    }
    resized = std::exchange(_resized, false);
    if (started || resized)
        _host.emit("video", "decodingStarted", {_renderer, "", _width, _height, false});
    sink = _host.frameSink(_renderer);
    if (sink)
        sink->fn(sink->context, _frame.data(), _stamp++, _width, _height);
}

void ConferenceMixer::stop() {
    std::lock_guard lock(_mutex);
    if (_stopped)
        return;
    _stopped = true;
    if (_started)
        _host.emit("video", "decodingStopped", {_renderer, "", false});
}

// ---- the engine's side, on the stack's thread

std::vector<Tile> SipEngine::conferenceTiles(const Conference& conference) const {
    std::vector<std::string> keys;
    if (linphone_conference_is_in(conference.conference))
        keys.emplace_back(hostStream);
    for (const auto& callId : conference.calls) {
        auto it = _calls.find(callId);
        if (it != _calls.end() && conferenceIdOf(it->second) == conference.id)
            keys.push_back(callId + "_video_0");
    }
    std::size_t active = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == conference.activeStream)
            active = i;
    }
    auto [width, height] = mixedSize();
    return layoutTiles(conference.layout, width, height, keys, active);
}

void SipEngine::arrangeConferenceVideo(Conference& conference) {
    if (!conference.video)
        return;
    auto [width, height] = mixedSize();
    if (!conference.mixer)
        conference.mixer = std::make_shared<ConferenceMixer>(_host, conference.id,
                                                             linphone_core_get_preferred_framerate(_core));
    std::vector<Tile> tiles = conferenceTiles(conference);
    std::vector<std::string> tapped;
    std::weak_ptr<ConferenceMixer> mixer = conference.mixer;
    for (const auto& tile : tiles) {
        std::string callId = tile.key == hostStream ? std::string() : tile.key.substr(0, tile.key.rfind("_video_0"));
        tapFrames(callId, [mixer, key = tile.key](const MSPicture& picture) {
            if (auto m = mixer.lock())
                m->picture(key, picture);
        });
        tapped.push_back(callId);
    }
    for (const auto& callId : conference.tapped) {
        if (std::find(tapped.begin(), tapped.end(), callId) == tapped.end())
            tapFrames(callId, nullptr);
    }
    conference.tapped = std::move(tapped);
    conference.mixer->arrange(width, height, std::move(tiles));
}

void SipEngine::endConferenceVideo(Conference& conference) {
    for (const auto& callId : conference.tapped)
        tapFrames(callId, nullptr);
    conference.tapped.clear();
    if (conference.mixer)
        conference.mixer->stop();
    conference.mixer.reset();
}

// Joining the stack's conference, which has no video of its own, takes the video off the call: once that
// is negotiated, a member of a video conference asks for it back, once.
void SipEngine::conferenceVideoCallState(Call& call, LinphoneCallState state) {
    if (state != LinphoneCallStreamsRunning || call.ended)
        return;
    Conference* c = conferenceById(conferenceIdOf(call));
    if (!c || !c->video || videoOf(call).first ||
        std::find(c->videoAsked.begin(), c->videoAsked.end(), call.id) != c->videoAsked.end())
        return;
    c->videoAsked.push_back(call.id);
    if (!updateVideo(call, true, true))
        _host.log("call " + call.id + " keeps no video in conference " + c->id);
}

std::pair<int, int> SipEngine::mixedSize() const {
    // the size the camera captures: the far ends' pictures are of that order too
    const LinphoneVideoDefinition* d = linphone_core_get_preferred_video_definition(_core);
    int width = d ? static_cast<int>(linphone_video_definition_get_width(d)) : 0;
    int height = d ? static_cast<int>(linphone_video_definition_get_height(d)) : 0;
    if (width <= 0 || height <= 0)
        return {640, 480};
    return {width, height};
}

std::optional<json> SipEngine::conferenceVideoOp(const std::string& op, const json& a) {
    if (op != "CallController.setConferenceLayout" && op != "CallController.setActiveStream")
        return std::nullopt;
    Conference* c = conferenceById(a.value("confId", std::string()));
    if (!c || c->accountId != a.value("accountId", std::string())) {
        _host.log("no conference " + a.value("confId", std::string()) + " here for " + op);
        return json(nullptr);
    }
    if (op == "CallController.setConferenceLayout") {
        uint32_t layout = a.value("layout", 0u);
        if (layout > 2) {
            _host.log("no conference layout " + std::to_string(layout));
            return json(nullptr);
        }
        c->layout = layout;
    } else if (a.value("active", true)) {
        c->activeStream = a.value("streamId", std::string(hostStream));
    }
    publishParticipantsSoon(c->id);
    return json(nullptr);
}

} // namespace platform::parlo::sip
