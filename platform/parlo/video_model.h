#pragma once

#include "platform/parlo/frame_sink.h"
#include "platform/parlo/value.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::parlo {

class Engine;

// Video devices, renderers, decoding and the synthetic frames. Callers hold the
// engine lock; frames are delivered from the engine thread without it.
class VideoModel {
public:
    explicit VideoModel(Engine& engine) : _engine(engine) {}
    void loadScenario();

    bool addRenderer(const std::string& id, int32_t width, int32_t height);
    bool updateRendererDims(const std::string& id, int32_t width, int32_t height);
    bool removeRenderer(const std::string& id);
    StringList renderers() const;
    struct Conf {
        int32_t width = 0, height = 0, fps = 0;
    };
    Conf rendererConf(const std::string& id) const;

    StringList devices() const { return _devices; }
    std::string defaultDevice() const { return _default; }
    bool setDefaultDevice(const std::string& device);
    CapabilityMap capabilities(const std::string& device) const;
    StringMap settings(const std::string& device) const;
    bool applySettings(const std::string& device, StringMap settings);

    void startDecoding(const std::string& id, int32_t width, int32_t height, bool mixer);
    bool stopDecoding(const std::string& id);
    void captureStarted();
    void captureStopped();

    // The tiles of a conference's mixed video, in its frames' pixels: each shows its
    // participant's own pattern; what no tile covers is black. None: one full-frame pattern.
    struct Tile {
        int32_t x = 0, y = 0, w = 0, h = 0;
        int32_t pattern = 0;
    };
    void setComposition(const std::string& id, std::vector<Tile> tiles);

    void setSink(const std::string& id, std::shared_ptr<FrameSink> sink);
    // Only the owner that set the callback can remove it.
    bool resetSink(const std::string& id, void* owner);
    bool pushFrame(const std::string& id);
    std::shared_ptr<FrameSink> sink(const std::string& id) const;
    void dropAllSinks();
    std::vector<std::shared_ptr<FrameSink>> takeGarbage();

    nlohmann::json state() const;

    // Fills a BGRA test pattern that moves with the timestamp.
    static void paint(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int64_t timestamp);
    // The mixed frame: black, with each tile's pattern in its rectangle (clipped to the frame).
    static void compose(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int64_t timestamp,
                        const std::vector<Tile>& tiles);
    // The colour that pattern `pattern` shows first at its left (or top) edge, as B, G, R.
    static std::array<uint8_t, 3> patternFirstColour(int32_t pattern);

private:
    struct Renderer {
        int32_t width = 0;
        int32_t height = 0;
        bool added = false;
        bool decoding = false;
        bool ended = false;
    };
    struct Delivery {
        std::string id;
        std::shared_ptr<FrameSink> sink;
        int32_t width;
        int32_t height;
        int64_t timestamp;
        std::vector<Tile> tiles;
    };
    bool flowing(const std::string& id) const;
    void ensureTicking();
    void tick();
    static void deliver(std::vector<Delivery>& batch, std::map<std::string, uint64_t>& taken, Engine& engine);
    void dropSink(const std::string& id);

    Engine& _engine;
    StringList _devices;
    std::string _default;
    std::map<std::string, StringMap> _settings;
    std::map<std::string, Renderer> _renderers;
    StringList _order;
    std::map<std::string, std::shared_ptr<FrameSink>> _sinks;
    std::map<std::string, std::vector<Tile>> _compositions;
    std::vector<std::shared_ptr<FrameSink>> _garbage;
    std::map<std::string, int64_t> _timestamps;
    std::map<std::string, uint64_t> _delivered;
    std::map<std::string, uint64_t> _accepted;
    int _capturing = 0;
    bool _ticking = false;
    int64_t _nextTick = 0;
};

} // namespace platform::parlo
