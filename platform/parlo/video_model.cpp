/*
 * Keeps the video devices, renderers and frame callbacks, and paints the test frames sent to those
 * callbacks. A renderer record can be held by an explicit add, by decoding, or by both, and goes
 * when neither holds it. While sinks exist, a self-renewing tick copies what it needs under the
 * engine lock, paints and calls the sinks without it, then locks again to update the counters.
 * Removed sinks are parked in _garbage, so that the caller can take them and let them go after
 * unlocking.
 */
#include "platform/parlo/video_model.h"

#include "platform/parlo/call_model.h"
#include "platform/parlo/engine.h"

#include <algorithm>

namespace platform::parlo {

namespace {
// Limits a frame to 4096 x 4096 x 4 bytes, which is 64 MiB. A negative side becomes 0, and
// flowing() sends no frames for a side of 0.
constexpr int32_t maxSide = 4096;
int32_t clampSide(int32_t v) {
    return std::clamp(v, 0, maxSide);
}
} // namespace

// Without devices _default stays empty, and captureStarted and captureStopped then emit nothing.
void VideoModel::loadScenario() {
    _devices = _engine.scenario().videoDevices;
    _default = _devices.empty() ? std::string() : _devices.front();
    for (const auto& device : _devices) {
        const auto& sizes = _engine.scenario().videoSizes;
        _settings[device] = {{"name", device},
                             {"id", device},
                             {"size", sizes.empty() ? std::string() : sizes.front()},
                             {"rate", std::to_string(_engine.scenario().frameRate)}};
    }
}

// The record may already exist because the stream is being decoded. It is then taken over with its
// decoding flag kept, and the size given here replaces the stream's.
bool VideoModel::addRenderer(const std::string& id, int32_t width, int32_t height) {
    auto it = _renderers.find(id);
    if (it != _renderers.end() && it->second.added)
        return false;
    Renderer& r = _renderers[id];
    // _order holds an id once; a stream already decoding keeps the place it has.
    if (std::find(_order.begin(), _order.end(), id) == _order.end())
        _order.push_back(id);
    r.added = true;
    r.ended = false;
    r.width = clampSide(width);
    r.height = clampSide(height);
    ensureTicking();
    return true;
}

bool VideoModel::updateRendererDims(const std::string& id, int32_t width, int32_t height) {
    auto it = _renderers.find(id);
    if (it == _renderers.end() || !it->second.added)
        return false;
    it->second.width = clampSide(width);
    it->second.height = clampSide(height);
    return true;
}

bool VideoModel::removeRenderer(const std::string& id) {
    auto it = _renderers.find(id);
    if (it == _renderers.end() || !it->second.added)
        return false;
    it->second.added = false;
    // A stream still decoding needs its record, so only the added flag goes now and stopDecoding
    // erases the rest.
    if (!it->second.decoding) {
        _renderers.erase(it);
        _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
    }
    // the renderer is gone, and with it the frame callback set for it
    dropSink(id);
    return true;
}

// Returns ids in order of first appearance, which the sorted map cannot give. The at() finds its
// record because _order and _renderers gain and lose ids together.
StringList VideoModel::renderers() const {
    StringList ids;
    for (const auto& id : _order) {
        if (_renderers.at(id).added)
            ids.push_back(id);
    }
    return ids;
}

// Also answers for a stream that is decoded but not added; an unknown id gives zeros.
VideoModel::Conf VideoModel::rendererConf(const std::string& id) const {
    auto it = _renderers.find(id);
    if (it == _renderers.end())
        return {};
    return {it->second.width, it->second.height, _engine.scenario().frameRate};
}

bool VideoModel::setDefaultDevice(const std::string& device) {
    if (std::find(_devices.begin(), _devices.end(), device) == _devices.end())
        return false;
    const StringList& unusable = _engine.scenario().unusableDevices;
    if (std::find(unusable.begin(), unusable.end(), device) != unusable.end())
        return false;
    _default = device;
    return true;
}

CapabilityMap VideoModel::capabilities(const std::string& device) const {
    if (std::find(_devices.begin(), _devices.end(), device) == _devices.end())
        return {};
    StringListMap sizes;
    // Each size offers the full and the halved rate, rounded down but at least 1: 30 gives "30"
    // and "15", 15 gives "15" and "7", 1 gives "1" twice.
    int32_t fps = _engine.scenario().frameRate;
    for (const auto& size : _engine.scenario().videoSizes)
        sizes[size] = {std::to_string(fps), std::to_string(fps / 2 > 0 ? fps / 2 : 1)};
    return {{"default", sizes}};
}

StringMap VideoModel::settings(const std::string& device) const {
    auto it = _settings.find(device);
    return it == _settings.end() ? StringMap{} : it->second;
}

// Merges into the stored settings: keys not mentioned keep their value, new keys are added, and
// values are not checked.
bool VideoModel::applySettings(const std::string& device, StringMap settings) {
    auto it = _settings.find(device);
    if (it == _settings.end())
        return false;
    for (auto& [key, value] : settings)
        it->second[key] = value;
    return true;
}

void VideoModel::startDecoding(const std::string& id, int32_t width, int32_t height, bool mixer) {
    Renderer& r = _renderers[id];
    if (std::find(_order.begin(), _order.end(), id) == _order.end())
        _order.push_back(id);
    r.decoding = true;
    r.ended = false;
    // An added renderer keeps the size it was given. The event below still reports the stream's
    // own size, unclamped.
    if (!r.added) {
        r.width = clampSide(width);
        r.height = clampSide(height);
    }
    _engine.emit(ListenerKind::Video, "decodingStarted", {id, std::string(), width, height, mixer});
    ensureTicking();
}

bool VideoModel::stopDecoding(const std::string& id) {
    auto it = _renderers.find(id);
    if (it == _renderers.end() || !it->second.decoding)
        return false;
    it->second.decoding = false;
    // An added renderer gets frames even before decoding has started, so added alone cannot stop
    // them; this flag does, until startDecoding clears it.
    it->second.ended = true;
    bool mixer = id.find("://") == std::string::npos && _engine.calls().find(id) == nullptr;
    _engine.emit(ListenerKind::Video, "decodingStopped", {id, std::string(), mixer});
    // Tiles do not survive a stop; they have to be set again if decoding restarts.
    _compositions.erase(id);
    // Nothing holds the record any more, so the record, its place in the order and its sink go
    // together.
    if (!it->second.added) {
        _renderers.erase(it);
        _order.erase(std::remove(_order.begin(), _order.end(), id), _order.end());
        dropSink(id);
    }
    return true;
}

void VideoModel::setComposition(const std::string& id, std::vector<Tile> tiles) {
    if (tiles.empty())
        _compositions.erase(id);
    else
        _compositions[id] = std::move(tiles);
}

void VideoModel::captureStarted() {
    // Captures are counted, and only the first emits. The count rises even without a default
    // device, which keeps starts and stops paired.
    if (_capturing++ > 0 || _default.empty())
        return;
    _engine.emit(ListenerKind::Video, "startCapture", {_default});
    startDecoding("camera://" + _default, _engine.scenario().videoWidth, _engine.scenario().videoHeight,
                  false);
}

void VideoModel::captureStopped() {
    // The zero test comes first so that an extra stop cannot push the count below 0. After three
    // starts, only the third stop goes on.
    if (_capturing == 0 || --_capturing > 0 || _default.empty())
        return;
    stopDecoding("camera://" + _default);
    _engine.emit(ListenerKind::Video, "stopCapture", {_default});
}

// Moves the reference instead of dropping it, because callers hold the engine lock and the last
// reference may be this one.
void VideoModel::dropSink(const std::string& id) {
    auto it = _sinks.find(id);
    if (it == _sinks.end())
        return;
    _garbage.push_back(std::move(it->second));
    _sinks.erase(it);
}

// The renderer need not exist yet; flowing() holds frames back until it does. The sink must be
// stored before ensureTicking, which does nothing while there are no sinks.
void VideoModel::setSink(const std::string& id, std::shared_ptr<FrameSink> sink) {
    dropSink(id);
    _sinks[id] = std::move(sink);
    ensureTicking();
}

// Compares the owner with the sink's context, so an owner whose callback has since been replaced
// cannot remove the newer one.
bool VideoModel::resetSink(const std::string& id, void* owner) {
    auto it = _sinks.find(id);
    if (it == _sinks.end() || it->second->context != owner)
        return false;
    dropSink(id);
    return true;
}

std::shared_ptr<FrameSink> VideoModel::sink(const std::string& id) const {
    auto it = _sinks.find(id);
    return it == _sinks.end() ? nullptr : it->second;
}

void VideoModel::dropAllSinks() {
    for (auto& [id, sink] : _sinks)
        _garbage.push_back(std::move(sink));
    _sinks.clear();
}

// Hands over what may be the last references; the caller should hold the result until the engine
// lock is released.
std::vector<std::shared_ptr<FrameSink>> VideoModel::takeGarbage() {
    std::vector<std::shared_ptr<FrameSink>> out;
    out.swap(_garbage);
    return out;
}

bool VideoModel::flowing(const std::string& id) const {
    auto it = _renderers.find(id);
    return it != _renderers.end() && !it->second.ended && (it->second.added || it->second.decoding) &&
           it->second.width > 0 && it->second.height > 0;
}

// Schedules at most one tick, guarded by _ticking. The chain ends by itself when the last sink
// goes, and the next setSink, addRenderer or startDecoding can start it again.
void VideoModel::ensureTicking() {
    if (_ticking || _sinks.empty() || _engine.stopped())
        return;
    _ticking = true;
    // Whole milliseconds: 30 frames per second gives 33. The max keeps a rate of 0 from dividing
    // by zero.
    const int64_t period = 1000 / std::max(1, _engine.scenario().frameRate);
    // With a period of 33 and a last tick at 1000, the next is 1033 even if now is already 2000,
    // so missed frames are caught up. At 2100 the tick is over a second late and moves to 2133.
    const int64_t now = _engine.scheduler().now();
    // ticks keep their own cadence, so a clock moved by a second gives a second of frames;
    // far behind (a stall, a pause without sinks) they start again from now
    _nextTick = (_nextTick + period < now - 1000 || _nextTick == 0) ? now + period : _nextTick + period;
    // A waiting tick must not keep the engine alive, so it holds only a weak reference.
    std::weak_ptr<Engine> weak = _engine.weak();
    _engine.scheduler().scheduleAt(_nextTick, [weak] {
        if (auto engine = weak.lock())
            engine->video().tick();
    });
}

void VideoModel::tick() {
    std::vector<Delivery> batch;
    {
        std::lock_guard lock(_engine.mutex());
        // Cleared first, or ensureTicking below would take this tick as still pending and the
        // chain would stop.
        _ticking = false;
        if (_engine.stopped())
            return;
        for (auto& [id, sink] : _sinks) {
            if (!flowing(id))
                continue;
            const Renderer& r = _renderers.at(id);
            const auto composed = _compositions.find(id);
            // The batch owns copies of the sink reference and tiles, so a sink removed during
            // delivery stays alive until its frame is done. The timestamp is a per-id frame count,
            // not a time.
            batch.push_back({id, sink, r.width, r.height, _timestamps[id]++,
                             composed == _compositions.end() ? std::vector<Tile>{} : composed->second});
        }
        // The next tick is set before the callbacks run, so their duration does not enter its
        // planned time.
        ensureTicking();
    }
    std::map<std::string, uint64_t> taken;
    deliver(batch, taken, _engine);
    std::lock_guard lock(_engine.mutex());
    // Delivered counts frames handed to a callback; accepted counts only those for which it
    // returned nonzero.
    for (const auto& d : batch)
        ++_delivered[d.id];
    for (const auto& [id, n] : taken)
        _accepted[id] += n;
    // batch, and any sink only it still holds, goes after the lock is released
}

void VideoModel::deliver(std::vector<Delivery>& batch, std::map<std::string, uint64_t>& taken, Engine&) {
    // One buffer per thread is reused for each frame, so the pixel pointer is good only until the
    // callback returns.
    thread_local std::vector<uint8_t> pixels;
    for (auto& d : batch) {
        if (d.tiles.empty())
            paint(pixels, d.width, d.height, d.timestamp);
        else
            compose(pixels, d.width, d.height, d.timestamp, d.tiles);
        if (d.sink->fn(d.sink->context, pixels.data(), d.timestamp, d.width, d.height))
            ++taken[d.id];
    }
}

// Sends one frame outside the tick cadence. True means it was queued, not that the sink accepted
// it.
bool VideoModel::pushFrame(const std::string& id) {
    auto it = _sinks.find(id);
    if (it == _sinks.end() || !flowing(id))
        return false;
    const Renderer& r = _renderers.at(id);
    const auto composed = _compositions.find(id);
    // Draws from the same counter as tick, so the two never give one id the same timestamp.
    Delivery d{id,
               it->second,
               r.width,
               r.height,
               _timestamps[id]++,
               composed == _compositions.end() ? std::vector<Tile>{} : composed->second};
    std::weak_ptr<Engine> weak = _engine.weak();
    // The caller holds the engine lock, so the callback is left to the scheduler with a delay of
    // 0. The lambda is mutable because d is moved out of it.
    _engine.scheduler().schedule(0, [weak, d]() mutable {
        auto engine = weak.lock();
        if (!engine)
            return;
        std::vector<Delivery> batch{std::move(d)};
        std::map<std::string, uint64_t> taken;
        deliver(batch, taken, *engine);
        engine->locked([&] {
            ++engine->video()._delivered[batch.front().id];
            // d is moved from by now, so the id is read from the batch. For a refused frame,
            // taken[] creates a 0 and the total stays as it was.
            engine->video()._accepted[batch.front().id] += taken[batch.front().id];
            return 0;
        });
    });
    return true;
}

// The frame counters also list ids whose renderer is gone, since removal does not reset them.
nlohmann::json VideoModel::state() const {
    nlohmann::json renderers = nlohmann::json::object();
    for (const auto& [id, r] : _renderers)
        renderers[id] = {
            {"width", r.width}, {"height", r.height}, {"added", r.added}, {"decoding", r.decoding}};
    nlohmann::json sinks = nlohmann::json::array();
    for (const auto& [id, sink] : _sinks)
        sinks.push_back(id);
    return {{"renderers", renderers},        {"sinks", sinks},
            {"framesDelivered", _delivered}, {"framesAccepted", _accepted},
            {"defaultDevice", _default},     {"capturing", _capturing}};
}

namespace {

// Rows are red, green, blue, while pixels are written as blue, green, red.
const uint8_t bars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                            {255, 0, 255},   {0, 0, 255},   {255, 0, 0},   {0, 0, 0}};

// Pattern 0 is the moving colour bars; each further pattern starts the bars at another
// colour, and odd ones run them across instead of down, so neighbouring tiles differ.
void paintRect(uint8_t* pixels, int32_t stride, int32_t left, int32_t top, int32_t width, int32_t height,
               int64_t timestamp, int32_t pattern) {
    const bool across = pattern % 2 == 1;
    // Kept at 1 or more because it is the divisor of the modulo operations below.
    const int32_t length = std::max(1, across ? height : width);
    const int32_t barLength = std::max(1, length / 8);
    // Bars move 4 pixels per timestamp. At length 320 and timestamp 85 the shift is 340 % 320 =
    // 20, so pixel 30 falls at 50, in the second 40-pixel bar. The remainder is taken in 64 bits
    // before narrowing.
    const int32_t shift = static_cast<int32_t>((timestamp * 4) % length);
    // Patterns 0, 1, 2, 3 start at bars 0, 3, 6, 1; as 3 and 8 share no factor, eight successive
    // patterns start differently. The pattern must not be negative, or the index would be.
    const int32_t first = (pattern * 3) % 8;
    for (int32_t y = 0; y < height; ++y) {
        // The stride is in pixels and is widened before multiplying; the factor 4 turns pixels
        // into bytes.
        uint8_t* row = pixels + (static_cast<std::size_t>(top + y) * static_cast<std::size_t>(stride) +
                                 static_cast<std::size_t>(left)) *
                                    4;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t along = across ? y : x;
            // The last modulo covers lengths not divisible by 8: at 325 the bars are 40 wide, and
            // the 5 left over would be bar 8, which wraps to the first.
            const uint8_t* rgb = bars[(first + ((along + shift) % length) / barLength) % 8];
            row[x * 4 + 0] = rgb[2]; // blue
            row[x * 4 + 1] = rgb[1]; // green
            row[x * 4 + 2] = rgb[0]; // red
            row[x * 4 + 3] = 255;
        }
    }
}

} // namespace

void VideoModel::paint(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int64_t timestamp) {
    // Old contents need no clearing, as paintRect overwrites the whole frame.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    paintRect(pixels.data(), width, 0, 0, width, height, timestamp, 0);
}

void VideoModel::compose(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int64_t timestamp,
                         const std::vector<Tile>& tiles) {
    // Cleared on each call because the buffer is reused and tiles may leave gaps that would show
    // an earlier frame.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // Byte 3 of each pixel is alpha; set to 255, the uncovered area is opaque black.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    for (const Tile& t : tiles) {
        // In a frame 640 wide, x = -20 with w = 100 gives 0 to 80, and x = 600 gives 600 to 640.
        // Using left as the lower bound for right keeps clamp's bounds in order and makes a tile
        // wholly outside empty. The bars start at the clipped edge.
        const int32_t left = std::clamp(t.x, 0, width);
        const int32_t top = std::clamp(t.y, 0, height);
        const int32_t right = std::clamp(t.x + t.w, left, width);
        const int32_t bottom = std::clamp(t.y + t.h, top, height);
        if (right > left && bottom > top)
            paintRect(pixels.data(), width, left, top, right - left, bottom - top, timestamp, t.pattern);
    }
}

// Holds for timestamp 0, where the shift is 0. Pattern 2 picks bar 6, red, and returns {0, 0,
// 255}. The index formula must stay the same as in paintRect.
std::array<uint8_t, 3> VideoModel::patternFirstColour(int32_t pattern) {
    const uint8_t* rgb = bars[(pattern * 3) % 8];
    return {rgb[2], rgb[1], rgb[0]};
}

} // namespace platform::parlo
