// The video of conferences mixed here. The stack's own video conference only switches one participant's
// coded stream through to the others and decodes none, so each member's incoming video packets are copied
// off its RTP transport, decoded here and composed by the layout. Our own tile is captured here too, from
// the camera or the shared screen: inside the stack's conference no stream of a member call captures it.
// What the far ends get stays the stack's: the picture of whoever its switch puts forward.
#include "platform/parlo/sip/sip_conference_video.h"
#include "platform/parlo/sip/sip_engine.h"
#include "platform/parlo/sip/sip_screen.h"

#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/msfilter.h>
#include <mediastreamer2/msinterfaces.h>
#include <mediastreamer2/msticker.h>
#include <mediastreamer2/mswebcam.h>
#include <ortp/rtpsession.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>

extern "C" {
#include <libswscale/swscale.h>
}

namespace platform::parlo::sip {

namespace {

constexpr const char* hostStream = "host_video_0";

// Copies of one call's incoming video packets, from the stack's receiving thread to our decoder's.
struct Packets {
    std::mutex mutex;
    std::deque<mblk_t*> queue;
    int payloadType = -1;
    bool open = true;   // false: the packets are not wanted any more
    bool gone = false;  // the transport dropped our modifier
    bool received = false; // a packet of the stream came through
    std::function<void()> onGone; // while still open: the decoder must follow the stream's next transport
    ~Packets() {
        for (mblk_t* m : queue)
            freemsg(m);
    }
};

// The packet as the stack's receiver hands it on: the payload alone, with stamp, marker and sequence number.
mblk_t* payloadOf(const uint8_t* p, std::size_t size, int payloadType) {
    if (size < 12 || (p[0] >> 6) != 2 || (p[1] & 0x7f) != payloadType)
        return nullptr;
    std::size_t header = 12 + 4 * static_cast<std::size_t>(p[0] & 0x0f);
    if ((p[0] & 0x10) && size >= header + 4)
        header += 4 + 4 * ((static_cast<std::size_t>(p[header + 2]) << 8) | p[header + 3]);
    std::size_t padding = (p[0] & 0x20) ? p[size - 1] : 0;
    if (header + padding >= size)
        return nullptr;
    const std::size_t length = size - header - padding;
    mblk_t* m = allocb(length, 0);
    std::memcpy(m->b_wptr, p + header, length);
    m->b_wptr += length;
    mblk_set_timestamp_info(m, (static_cast<uint32_t>(p[4]) << 24) | (static_cast<uint32_t>(p[5]) << 16) |
                                   (static_cast<uint32_t>(p[6]) << 8) | p[7]);
    mblk_set_marker_info(m, (p[1] & 0x80) ? 1 : 0);
    mblk_set_cseq(m, (static_cast<uint32_t>(p[2]) << 8) | p[3]);
    return m;
}

int onReceived(RtpTransportModifier* t, mblk_t* msg) {
    const int size = static_cast<int>(msgdsize(msg));
    auto& packets = *static_cast<std::shared_ptr<Packets>*>(t->data);
    std::lock_guard lock(packets->mutex);
    if (!packets->open || packets->queue.size() > 200)
        return size;
    if (msg->b_cont) // the stack's receiver joins the blocks too
        msgpullup(msg, static_cast<std::size_t>(-1));
    if (mblk_t* m = payloadOf(msg->b_rptr, static_cast<std::size_t>(msg->b_wptr - msg->b_rptr),
                              packets->payloadType)) {
        packets->queue.push_back(m);
        packets->received = true;
    }
    return size;
}

int onSent(RtpTransportModifier*, mblk_t* msg) {
    return static_cast<int>(msgdsize(msg));
}

// The transport ends its modifiers with itself.
void onModifierEnd(RtpTransportModifier* t) {
    auto* packets = static_cast<std::shared_ptr<Packets>*>(t->data);
    std::function<void()> follow;
    {
        std::lock_guard lock((*packets)->mutex);
        if ((*packets)->open)
            follow = std::move((*packets)->onGone);
        (*packets)->gone = true;
        (*packets)->open = false;
    }
    delete packets;
    delete t;
    if (follow)
        follow();
}

// ---- the decoding graph's ends: packets in, pictures out

void packetsProcess(MSFilter* f) {
    auto& packets = *static_cast<std::shared_ptr<Packets>*>(f->data);
    std::deque<mblk_t*> due;
    {
        std::lock_guard lock(packets->mutex);
        due.swap(packets->queue);
    }
    for (mblk_t* m : due)
        ms_queue_put(f->outputs[0], m);
}

MSFilterDesc packetsDesc = {MS_FILTER_PLUGIN_ID, "TalvanoConferencePackets", "A conference member's video packets",
                            MS_FILTER_OTHER, nullptr, 0, 1, nullptr, nullptr, packetsProcess, nullptr, nullptr,
                            nullptr, 0};

void picturesProcess(MSFilter* f) {
    auto& sink = *static_cast<std::function<void(const MSPicture&)>*>(f->data);
    while (mblk_t* m = ms_queue_get(f->inputs[0])) {
        MSPicture picture{};
        if (ms_yuv_buf_init_from_mblk(&picture, m) == 0)
            sink(picture);
        freemsg(m);
    }
}

int acceptedAny(MSFilter*, void*) {
    return 0;
}

MSFilterMethod picturesMethods[] = {{MS_FILTER_SET_VIDEO_SIZE, acceptedAny}, {0, nullptr}};

MSFilterDesc picturesDesc = {MS_FILTER_PLUGIN_ID, "TalvanoConferencePictures", "A conference member's pictures",
                             MS_FILTER_OTHER, nullptr, 1, 0, nullptr, nullptr, picturesProcess, nullptr, nullptr,
                             picturesMethods, 0};

} // namespace

// One member call's video decoded for the mix, on a ticker of its own.
class MemberDecoder {
public:
    MemberDecoder(MSFactory* factory, RtpTransport* transport, int payloadType, const std::string& mime,
                  std::function<void(const MSPicture&)> sink, std::function<void()> askPicture,
                  std::function<void()> transportGone)
        : _transport(transport), _packets(std::make_shared<Packets>()), _sink(std::move(sink)),
          _askPicture(std::move(askPicture)) {
        _packets->payloadType = payloadType;
        _packets->onGone = std::move(transportGone);
        _decoder = ms_factory_create_decoder(factory, mime.c_str());
        if (!_decoder)
            return;
        // the stack's feedback never hears of this decoder: what it misses is asked of the far end here
        ms_filter_add_notify_callback(_decoder, &MemberDecoder::onDecoderEvent, this, TRUE);
        _source = ms_factory_create_filter_from_desc(factory, &packetsDesc);
        _pictures = ms_factory_create_filter_from_desc(factory, &picturesDesc);
        _source->data = new std::shared_ptr<Packets>(_packets);
        _pictures->data = &_sink;
        ms_filter_link(_source, 0, _decoder, 0);
        ms_filter_link(_decoder, 0, _pictures, 0);
        MSTickerParams params{};
        params.name = "conference member video";
        params.prio = MS_TICKER_PRIO_NORMAL;
        _ticker = ms_ticker_new_with_params(&params);
        ms_ticker_attach(_ticker, _source);
        // the transport owns the modifier from here on, and ends it with itself
        auto* modifier = new RtpTransportModifier{};
        modifier->data = new std::shared_ptr<Packets>(_packets);
        modifier->t_process_on_send = onSent;
        modifier->t_process_on_receive = onReceived;
        modifier->t_destroy = onModifierEnd;
        meta_rtp_transport_append_modifier(transport, modifier);
    }
    ~MemberDecoder() {
        {
            std::lock_guard lock(_packets->mutex);
            _packets->open = false;
        }
        if (_ticker) {
            ms_ticker_detach(_ticker, _source);
            ms_ticker_destroy(_ticker);
        }
        if (_source) {
            ms_filter_unlink(_source, 0, _decoder, 0);
            ms_filter_unlink(_decoder, 0, _pictures, 0);
            delete static_cast<std::shared_ptr<Packets>*>(_source->data);
            _source->data = nullptr;
            _pictures->data = nullptr;
            ms_filter_destroy(_source);
            ms_filter_destroy(_pictures);
        }
        if (_decoder)
            ms_filter_destroy(_decoder);
    }
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    bool running() const { return _ticker != nullptr; }
    // Still fed by this transport: the stack keeps a call's transport across re-negotiations, mostly. A
    // stream started again may pass its packets by a modifier added before, so one never fed is not kept.
    bool feeds(RtpTransport* transport, int payloadType) {
        std::lock_guard lock(_packets->mutex);
        return transport == _transport && !_packets->gone && _packets->received &&
               payloadType == _packets->payloadType;
    }

private:
    // On the decoder's ticker: a picture lost or never seen is asked for, at most once a second.
    static void onDecoderEvent(void* self, MSFilter*, unsigned int id, void*) {
        if (id != MS_VIDEO_DECODER_DECODING_ERRORS && id != MS_VIDEO_DECODER_SEND_PLI &&
            id != MS_VIDEO_DECODER_SEND_FIR)
            return;
        auto* d = static_cast<MemberDecoder*>(self);
        auto now = std::chrono::steady_clock::now();
        if (now - d->_asked < std::chrono::seconds(1))
            return;
        d->_asked = now;
        if (d->_askPicture)
            d->_askPicture();
    }

    RtpTransport* _transport;
    std::shared_ptr<Packets> _packets;
    std::function<void(const MSPicture&)> _sink;
    std::function<void()> _askPicture;
    std::chrono::steady_clock::time_point _asked{};
    MSFilter* _decoder = nullptr;
    MSFilter* _source = nullptr;
    MSFilter* _pictures = nullptr;
    MSTicker* _ticker = nullptr;
};

// Our own picture for the mix: one camera (or the screen) captured on a ticker of its own.
class LocalCapture {
public:
    LocalCapture(MSFactory* factory, const std::string& device, int width, int height, float fps,
                 std::function<void(const MSPicture&)> sink)
        : _device(device), _sink(std::move(sink)) {
        MSWebCam* camera = ms_web_cam_manager_get_cam(ms_factory_get_web_cam_manager(factory), device.c_str());
        // the manager answers an unknown name with its first camera: only the one asked for is taken
        if (!camera || device != ms_web_cam_get_string_id(camera))
            return;
        _reader = ms_web_cam_create_reader(camera);
        if (!_reader)
            return;
        MSVideoSize size{width, height};
        ms_filter_call_method(_reader, MS_FILTER_SET_VIDEO_SIZE, &size);
        ms_filter_call_method(_reader, MS_FILTER_SET_FPS, &fps);
        MSPixFmt format = MS_YUV420P;
        ms_filter_call_method(_reader, MS_FILTER_GET_PIX_FMT, &format);
        ms_filter_call_method(_reader, MS_FILTER_GET_VIDEO_SIZE, &size);
        // cameras that give other pictures than planar 4:2:0 are converted on the way
        if (format == MS_MJPEG) {
            _convert = ms_factory_create_decoder(factory, "MJPEG");
        } else if (format != MS_YUV420P) {
            _convert = ms_factory_create_filter(factory, MS_PIX_CONV_ID);
            if (_convert) {
                ms_filter_call_method(_convert, MS_FILTER_SET_PIX_FMT, &format);
                ms_filter_call_method(_convert, MS_FILTER_SET_VIDEO_SIZE, &size);
            }
        }
        if (format != MS_YUV420P && !_convert) {
            ms_filter_destroy(_reader);
            _reader = nullptr;
            return;
        }
        _pictures = ms_factory_create_filter_from_desc(factory, &picturesDesc);
        _pictures->data = &_sink;
        if (_convert) {
            ms_filter_link(_reader, 0, _convert, 0);
            ms_filter_link(_convert, 0, _pictures, 0);
        } else {
            ms_filter_link(_reader, 0, _pictures, 0);
        }
        MSTickerParams params{};
        params.name = "conference own video";
        params.prio = MS_TICKER_PRIO_NORMAL;
        _ticker = ms_ticker_new_with_params(&params);
        ms_ticker_attach(_ticker, _reader);
    }
    ~LocalCapture() {
        if (_ticker) {
            ms_ticker_detach(_ticker, _reader);
            ms_ticker_destroy(_ticker);
        }
        if (_pictures) {
            if (_convert) {
                ms_filter_unlink(_reader, 0, _convert, 0);
                ms_filter_unlink(_convert, 0, _pictures, 0);
            } else {
                ms_filter_unlink(_reader, 0, _pictures, 0);
            }
            _pictures->data = nullptr;
            ms_filter_destroy(_pictures);
        }
        if (_convert)
            ms_filter_destroy(_convert);
        if (_reader)
            ms_filter_destroy(_reader);
    }
    LocalCapture(const LocalCapture&) = delete;
    LocalCapture& operator=(const LocalCapture&) = delete;

    bool running() const { return _ticker != nullptr; }
    const std::string& device() const { return _device; }

private:
    const std::string _device;
    std::function<void(const MSPicture&)> _sink;
    MSFilter* _reader = nullptr;
    MSFilter* _convert = nullptr;
    MSFilter* _pictures = nullptr;
    MSTicker* _ticker = nullptr;
};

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

void ConferenceMixer::place(const std::string& key, const Tile& tile, const MSPicture& picture) {
    // the picture keeps its shape, centred in its tile
    int w = tile.w, h = static_cast<int>(static_cast<int64_t>(tile.w) * picture.h / picture.w);
    if (h > tile.h) {
        h = tile.h;
        w = static_cast<int>(static_cast<int64_t>(tile.h) * picture.w / picture.h);
    }
    if (w <= 0 || h <= 0)
        return;
    const int x = tile.x + (tile.w - w) / 2, y = tile.y + (tile.h - h) / 2;
    Placed& placed = _placed[key];
    if (placed.x != x || placed.y != y || placed.w != w || placed.h != h) {
        clear(tile.x, tile.y, tile.w, tile.h);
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
    if (tile == _tiles.end())
        return;
    // a hidden participant's pictures still time the frames: the others' may not come at all
    if (tile->w > 0 && tile->h > 0)
        place(key, *tile, picture);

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
    std::weak_ptr<ConferenceMixer> mixer = conference.mixer;
    std::map<std::string, std::shared_ptr<MemberDecoder>> decoders;
    std::shared_ptr<LocalCapture> capture;
    for (const auto& tile : tiles) {
        auto sink = [mixer, key = tile.key](const MSPicture& picture) {
            if (auto m = mixer.lock())
                m->picture(key, picture);
        };
        if (tile.key == hostStream) {
            if (conference.cameraOn)
                capture = ownCapture(conference, std::move(sink));
            continue;
        }
        std::string callId = tile.key.substr(0, tile.key.rfind("_video_0"));
        Call* call = callById(callId);
        if (!call || call->ended)
            continue;
        if (auto decoder = memberDecoder(*call, conference, sink))
            decoders[callId] = std::move(decoder);
    }
    conference.capture = std::move(capture); // a source given up ends here
    conference.decoders = std::move(decoders); // those of members gone end here
    // from black: a camera turned off leaves its tile dark, not on its last picture
    conference.mixer->arrange(width, height, std::move(tiles));
}

// The device our own tile shows: the shared screen, else the camera chosen.
std::string SipEngine::ownDevice(const Conference& conference) const {
    if (!conference.screen.empty())
        return screenCamera;
    if (!conference.camera.empty())
        return conference.camera;
    const char* device = linphone_core_get_video_device(_core);
    return device && std::string(device) != screenCamera ? device : std::string();
}

std::shared_ptr<LocalCapture> SipEngine::ownCapture(Conference& conference,
                                                    std::function<void(const MSPicture&)> sink) {
    const std::string device = ownDevice(conference);
    if (device.empty())
        return nullptr;
    if (conference.capture && conference.capture->device() == device)
        return conference.capture;
    conference.capture.reset(); // one reader of a camera at a time
    auto [width, height] = mixedSize();
    auto capture = std::make_shared<LocalCapture>(linphone_core_get_ms_factory(_core), device, width, height,
                                                  linphone_core_get_preferred_framerate(_core), std::move(sink));
    if (!capture->running()) {
        _host.log("conference " + conference.id + ": no pictures from " + device);
        return nullptr;
    }
    return capture;
}

std::shared_ptr<MemberDecoder> SipEngine::memberDecoder(Call& call, Conference& conference,
                                                        std::function<void(const MSPicture&)> sink) {
    const LinphoneCallParams* params = linphone_call_get_current_params(call.call);
    const LinphonePayloadType* type =
        params && linphone_call_params_video_enabled(params) ? linphone_call_params_get_used_video_payload_type(params)
                                                             : nullptr;
    int index = -1;
    for (int i = 0; i < linphone_call_get_stream_count(call.call); ++i) {
        if (linphone_call_get_stream_type(call.call, i) == MSVideo)
            index = i;
    }
    RtpTransport* transport = index >= 0 ? linphone_call_get_meta_rtp_transport(call.call, index) : nullptr;
    if (!type || !transport)
        return nullptr;
    const int number = linphone_payload_type_get_number(type);
    auto known = conference.decoders.find(call.id);
    if (known != conference.decoders.end() && known->second->feeds(transport, number))
        return known->second;
    // from the decoder's thread to the stack's
    auto askPicture = [this, id = call.id] {
        {
            std::lock_guard lock(_mutex);
            _tasks.push_back([this, id] {
                Call* c = callById(id);
                if (c && !c->ended && linphone_call_get_state(c->call) == LinphoneCallStreamsRunning)
                    linphone_call_send_vfu_request(c->call);
            });
        }
        _loop.wake();
    };
    // a stream started again on a new transport is found by the next arrangement
    auto transportGone = [this, confId = conference.id] {
        {
            std::lock_guard lock(_mutex);
            _tasks.push_back([this, confId] { publishParticipantsSoon(confId); });
        }
        _loop.wake();
    };
    auto decoder = std::make_shared<MemberDecoder>(linphone_core_get_ms_factory(_core), transport, number,
                                                   linphone_payload_type_get_mime_type(type), std::move(sink),
                                                   std::move(askPicture), std::move(transportGone));
    if (!decoder->running()) {
        _host.log(std::string("no decoder for the conference's ") + linphone_payload_type_get_mime_type(type));
        return nullptr;
    }
    // a decoder that starts now waits for a full picture: the far end is asked for one
    linphone_call_send_vfu_request(call.call);
    return decoder;
}

void SipEngine::endConferenceVideo(Conference& conference) {
    conference.capture.reset();
    conference.decoders.clear();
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
    if (!c || !c->video)
        return;
    if (videoOf(call).first) {
        // the stream may be new: its decoder follows it
        publishParticipantsSoon(c->id);
        return;
    }
    if (std::find(c->videoAsked.begin(), c->videoAsked.end(), call.id) != c->videoAsked.end())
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

// Our own input in a conference: the screen (an area of it) or a camera, shown in our tile.
json SipEngine::conferenceInput(Conference& conference, const std::string& resource) {
    std::string screen;
    std::string camera = conference.camera;
    if (resource.rfind("display://", 0) == 0) {
        auto area = parseDisplaySource(resource);
        std::string error;
        if (!area) {
            _host.log("not a screen to share: " + resource);
            return false;
        }
        if (!screenReachable(error)) {
            _host.log("the screen cannot be shared: " + error);
            return false;
        }
        if (!setScreenArea(linphone_core_get_ms_factory(_core), *area)) {
            _host.log("the screen cannot be shared: no screen source");
            return false;
        }
        screen = displaySource(*area);
    } else if (resource.rfind("camera://", 0) == 0) {
        const std::string device = resource.substr(std::strlen("camera://"));
        if (!offersCamera(device)) {
            _host.log("no camera " + device + " for conference " + conference.id);
            return false;
        }
        // the conference's own: the calls outside it keep what they send
        camera = device;
    } else {
        _host.log("no video source " + resource + " on this engine");
        return false;
    }
    conference.screen = screen;
    conference.camera = camera;
    // a screen shared after the camera went off is sent all the same
    if (!screen.empty())
        conference.cameraOn = true;
    if (conference.capture && conference.capture->device() != ownDevice(conference))
        conference.capture.reset();
    publishParticipantsSoon(conference.id);
    _host.emit("call", "mediaNegotiationStatus", {conference.id, "NEGOTIATED", conferenceMedia(conference)});
    return true;
}

std::optional<json> SipEngine::conferenceVideoOp(const std::string& op, const json& a) {
    if (op == "CallController.switchInput") {
        Conference* c = conferenceById(a.value("id", std::string()));
        if (!c)
            return std::nullopt; // a call's
        if (!c->video) {
            _host.log("conference " + c->id + " has no video to switch");
            return json(false);
        }
        return conferenceInput(*c, a.value("resource", std::string()));
    }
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
