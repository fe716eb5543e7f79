// Video on the stack: the cameras (with a moving test pattern of our own), the display filter that hands
// every decoded frame to the texture plug-in's callback as BGRA, and video in the calls' media.
#include "platform/parlo/sip/sip_engine.h"
#include "platform/parlo/sip/sip_screen.h"
#include "platform/parlo/sip/sip_video_frames.h"

#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/msfilter.h>
#include <mediastreamer2/msinterfaces.h>
#include <mediastreamer2/msticker.h>
#include <mediastreamer2/msvideo.h>
#include <mediastreamer2/mswebcam.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>

namespace platform::parlo::sip {

namespace {

constexpr const char* displayFilterName = "TalvanoFrames";
constexpr const char* patternFilterName = "TalvanoTestPattern";
constexpr int defaultWidth = 640;
constexpr int defaultHeight = 480;
constexpr float defaultFps = 30;

// ---- where a display filter's frames go

// One renderer fed by display filters: a call's far end or the camera preview. Display filters find it
// through the token the stack hands them as their window id.
struct FrameTarget {
    // Not owned: it has to outlive every filter that still holds this target, because stopFeeding
    // emits through it.
    SipHost* host = nullptr;
    bool preview = false;
    // Guards the names, feeding, started, the size and tap, which the media thread and the
    // engine's calls both touch. The frames counter is atomic instead.
    std::mutex mutex;
    std::string renderer; // preview: "camera://" + device
    std::string device;
    // the filters feeding it now (one per stream; a re-negotiation may overlap two)
    int feeding = 0;
    // True from the first picture delivered until the last filter leaves, so decodingStarted and
    // decodingStopped come in pairs.
    bool started = false;
    int width = 0;
    int height = 0;
    std::atomic<uint64_t> frames{0};
    // a conference mixing this renderer's pictures into its own
    std::function<void(const MSPicture&)> tap;
};

// Guards the registry and the token counter. The map holds weak pointers, so it never keeps a
// renderer alive; the engine's VideoState and the display filters do that.
std::mutex targetsMutex;
std::map<uintptr_t, std::weak_ptr<FrameTarget>> targets;
uintptr_t nextToken = 0x7a10;

// The caller has to keep the returned pointer, since the registry alone lets the target expire.
// Tokens step by 16 from the start value, the first being 0x7a20 and the next 0x7a30, so a token
// is never null and a late filter cannot reach a newer renderer through an old one.
std::shared_ptr<FrameTarget> makeTarget(SipHost* host, std::string renderer, bool preview, uintptr_t* token) {
    auto target = std::make_shared<FrameTarget>();
    target->host = host;
    target->renderer = std::move(renderer);
    target->preview = preview;
    std::lock_guard lock(targetsMutex);
    // Nobody unregisters a target, so entries whose owners have let go are swept out here, each
    // time a new one is made.
    for (auto it = targets.begin(); it != targets.end();)
        it = it->second.expired() ? targets.erase(it) : std::next(it);
    *token = nextToken += 16;
    targets[*token] = target;
    return target;
}

// The token is only a key and is never dereferenced as a window. An unknown or null token and a
// target already released both give null.
std::shared_ptr<FrameTarget> targetOf(void* token) {
    std::lock_guard lock(targetsMutex);
    auto it = targets.find(reinterpret_cast<uintptr_t>(token));
    return it == targets.end() ? nullptr : it->second.lock();
}

// A filter stops feeding its target: the renderer's decoding ends with the last one.
void stopFeeding(FrameTarget& t) {
    std::string renderer, device;
    {
        // During a re-negotiation the new display may raise feeding to 2 before the old one
        // leaves; the count then falls to 1 and nothing is announced. Only the step to 0 ends the
        // decoding, and only when a picture had been delivered before.
        std::lock_guard lock(t.mutex);
        if (--t.feeding > 0 || !t.started)
            return;
        t.started = false;
        renderer = t.renderer;
        device = t.device;
    }
    // Emitted after the lock is released, from copies of the names, so a listener that comes back
    // to this target does not deadlock.
    t.host->emit("video", "decodingStopped", {renderer, "", false});
    if (t.preview)
        t.host->emit("video", "stopCapture", {device});
}

// ---- the display filter

struct Display {
    // Guards target and window, which the stack may set while the media thread is processing. The
    // buffer, the converter and the stamp are used only on the processing path and need no lock.
    std::mutex mutex;
    std::shared_ptr<FrameTarget> target;
    void* window = nullptr;
    std::vector<uint8_t> bgra;
    BgraConverter converter;
    // Counts the pictures handed to the sink, starting at 0; it is a sequence number, not a time.
    int64_t stamp = 0;
};

void displayInit(MSFilter* f) {
    f->data = new Display;
}

// A filter destroyed while it has a target must give it up here, or the target's count would never
// reach 0 and decodingStopped would not be sent.
void displayUninit(MSFilter* f) {
    auto* d = static_cast<Display*>(f->data);
    if (d->target)
        stopFeeding(*d->target);
    delete d;
    f->data = nullptr;
}

void dropInput(MSQueue* q) {
    if (q)
        ms_queue_flush(q);
}

// Updates the target under its lock, then does the rest from copies without it, so events, the tap
// and the sink may take that lock themselves. The order counts: a renderer hears of the start and
// the size before it gets the first pixels of that size.
void deliver(Display& d, FrameTarget& t, const MSPicture& picture) {
    const int w = picture.w, h = picture.h;
    if (w <= 0 || h <= 0)
        return;
    std::string renderer, device;
    bool started = false, resized = false;
    std::function<void(const MSPicture&)> tap;
    {
        std::lock_guard lock(t.mutex);
        tap = t.tap;
        renderer = t.renderer;
        device = t.device;
        // A first picture of 640x480 sets started and is announced once; the else keeps it from
        // also counting as a resize from 0x0. A later 1280x720 picture sets resized, and
        // decodingStarted goes out again with the new size. Pictures of an unchanged size announce
        // nothing.
        if (!t.started) {
            t.started = true;
            started = true;
        } else if (t.width != w || t.height != h) {
            resized = true;
        }
        t.width = w;
        t.height = h;
    }
    if (started && t.preview)
        t.host->emit("video", "startCapture", {device});
    if (started || resized)
        t.host->emit("video", "decodingStarted", {renderer, "", w, h, false});
    // Counted before the sink is looked up, so pictures that no renderer takes are included.
    t.frames.fetch_add(1, std::memory_order_relaxed);
    // The tap gets the YUV picture before conversion and even when there is no sink, so a
    // conference can mix a call that is not shown.
    if (tap)
        tap(picture);
    // Looked up for each picture, so a sink registered in the middle of a call gets the next one.
    // Without a sink the costly conversion is skipped.
    std::shared_ptr<FrameSink> sink = t.host->frameSink(renderer);
    if (!sink)
        return;
    // Four bytes a pixel, so 640x480 takes 1228800 bytes. The vector keeps its storage between
    // pictures and does not allocate again while the size stays the same.
    d.bgra.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    if (!d.converter.convert(picture.planes, picture.strides, w, h, d.bgra.data()))
        return;
    // The pixels lie in this filter's own buffer, which the next picture overwrites, so the sink
    // may rely on them only during the call.
    sink->fn(sink->context, d.bgra.data(), d.stamp++, w, h);
}

void displayProcess(MSFilter* f) {
    auto* d = static_cast<Display*>(f->data);
    mblk_t* last = nullptr;
    if (MSQueue* in = f->inputs[0]) {
        // Only the newest picture is shown. With three queued, the first two are freed here and
        // the third goes on, so a slow renderer loses pictures instead of falling behind.
        while (mblk_t* m = ms_queue_get(in)) {
            if (last)
                freemsg(last);
            last = m;
        }
    }
    // the second input is the local picture inside the far end's: the preview has its own window
    if (f->desc->ninputs > 1)
        dropInput(f->inputs[1]);
    if (!last)
        return;
    // The copied pointer keeps the target alive through deliver even when displaySetWindow swaps
    // it meanwhile, and the lock is not held during the conversion.
    std::shared_ptr<FrameTarget> target;
    {
        std::lock_guard lock(d->mutex);
        target = d->target;
    }
    // The picture's planes point into the message, not to a copy, so the message may be freed only
    // after deliver returns.
    MSPicture picture{};
    if (target && ms_yuv_buf_init_from_mblk(&picture, last) == 0)
        deliver(*d, *target, picture);
    freemsg(last);

}

// Moves the filter from one target to another and keeps both feeding counts right. A token that
// finds no target detaches the filter: it gives up the old target and drops pictures from then on.
int displaySetWindow(MSFilter* f, void* arg) {
    auto* d = static_cast<Display*>(f->data);
    void* window = *static_cast<void**>(arg);
    std::shared_ptr<FrameTarget> next = targetOf(window);
    std::shared_ptr<FrameTarget> previous;
    {
        std::lock_guard lock(d->mutex);
        // The engine sets the same window again whenever a call's streams run. Without this check
        // each repeat would raise feeding once more, and decodingStopped would never come.
        if (next == d->target)
            return 0;
        previous = std::move(d->target);
        d->target = next;
        d->window = window;
    }
    // The display's lock is already released, so it is never held together with a target's lock.
    if (next) {
        std::lock_guard lock(next->mutex);
        ++next->feeding;
    }
    if (previous)
        stopFeeding(*previous);
    return 0;
}

int displayGetWindow(MSFilter* f, void* arg) {
    auto* d = static_cast<Display*>(f->data);
    std::lock_guard lock(d->mutex);
    *static_cast<void**>(arg) = d->window;
    return 0;
}

// Answers 0 to settings the filter has no use for, such as mirroring or fitting: it hands pictures
// over in the size and orientation they arrive in.
int accepted(MSFilter*, void*) {
    return 0;
}

MSFilterMethod displayMethods[] = {{MS_VIDEO_DISPLAY_SET_NATIVE_WINDOW_ID, displaySetWindow},
                                   {MS_VIDEO_DISPLAY_GET_NATIVE_WINDOW_ID, displayGetWindow},
                                   {MS_VIDEO_DISPLAY_ENABLE_AUTOFIT, accepted},
                                   {MS_VIDEO_DISPLAY_SET_LOCAL_VIEW_MODE, accepted},
                                   {MS_VIDEO_DISPLAY_ENABLE_MIRRORING, accepted},
                                   {MS_VIDEO_DISPLAY_SET_DEVICE_ORIENTATION, accepted},
                                   {MS_VIDEO_DISPLAY_SET_MODE, accepted},
                                   {MS_FILTER_SET_VIDEO_SIZE, accepted},
                                   {0, nullptr}};

// Two inputs and no output: the far end's pictures arrive on the first, the local ones on the
// second, and the chain ends here.
MSFilterDesc displayDesc = {MS_FILTER_PLUGIN_ID,
                            displayFilterName,
                            "Hands decoded frames to the application's renderers",
                            MS_FILTER_OTHER,
                            nullptr,
                            2,
                            0,
                            displayInit,
                            nullptr,
                            displayProcess,
                            nullptr,
                            displayUninit,
                            displayMethods,
                            0};

// ---- the test-pattern camera

struct Pattern {
    MSVideoSize size{defaultWidth, defaultHeight};
    float fps = defaultFps;
    MSFrameRateController rate{};
    MSYuvBufAllocator* buffers = nullptr;
    // Pictures painted so far. It moves the bars, so the speed of the pattern follows the frame
    // rate and not the clock.
    uint64_t frame = 0;
    // A copy taken when the filter is created, so the running filter does not read the camera's
    // data.
    std::optional<std::array<uint8_t, 3>> flat; // one colour instead of the bars
};

void patternInit(MSFilter* f) {
    auto* p = new Pattern;
    p->buffers = ms_yuv_buf_allocator_new();
    f->data = p;
}

void patternUninit(MSFilter* f) {
    auto* p = static_cast<Pattern*>(f->data);
    ms_yuv_buf_allocator_free(p->buffers);
    delete p;
}

// Runs each time the graph starts, so the pacing begins afresh with the ticker's time instead of
// going on from an earlier run.
void patternPreprocess(MSFilter* f) {
    auto* p = static_cast<Pattern*>(f->data);
    ms_video_init_framerate_controller(&p->rate, p->fps);
}

// The ticker calls this far more often than pictures are due; the rate controller lets one through
// when its time has come. At 30 pictures a second and a tick every 10 ms, about one call in three
// paints.
void patternProcess(MSFilter* f) {
    auto* p = static_cast<Pattern*>(f->data);
    if (!ms_video_capture_new_frame(&p->rate, f->ticker->time))
        return;
    MSPicture picture{};
    mblk_t* m = ms_yuv_buf_allocator_get(p->buffers, &picture, p->size.width, p->size.height);
    if (!m)
        return;
    if (p->flat)
        paintFlat(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1], picture.planes[2],
                  picture.strides[2], picture.w, picture.h, *p->flat);
    else
        paintTestPattern(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1],
                         picture.planes[2], picture.strides[2], picture.w, picture.h, p->frame);
    ++p->frame;
    // The ticker counts milliseconds and RTP video uses a 90 kHz clock, so 1000 ms becomes 90000.
    // The cast wraps at 32 bits, as RTP timestamps do.
    mblk_set_timestamp_info(m, static_cast<uint32_t>(f->ticker->time * 90));
    ms_queue_put(f->outputs[0], m);
}

// Clearing the lowest bit makes 641 into 640. Both limits are even too, so clamping cannot bring
// back an odd side; a zero or negative side becomes 16 and 5000 becomes 4096. The caller gets no
// error for a size that was changed.
int patternSetSize(MSFilter* f, void* arg) {
    auto* p = static_cast<Pattern*>(f->data);
    auto size = *static_cast<MSVideoSize*>(arg);
    // even sides: the chroma planes are half of them
    p->size.width = std::clamp(size.width & ~1, 16, 4096);
    p->size.height = std::clamp(size.height & ~1, 16, 4096);
    return 0;
}

int patternGetSize(MSFilter* f, void* arg) {
    *static_cast<MSVideoSize*>(arg) = static_cast<Pattern*>(f->data)->size;
    return 0;
}

// A rate of 0 becomes 1 and 120 becomes 60. The controller is set up again at once, so a change
// also takes effect while the camera runs.
int patternSetFps(MSFilter* f, void* arg) {
    auto* p = static_cast<Pattern*>(f->data);
    p->fps = std::clamp(*static_cast<float*>(arg), 1.0f, 60.0f);
    ms_video_init_framerate_controller(&p->rate, p->fps);
    return 0;
}

int patternGetFps(MSFilter* f, void* arg) {
    *static_cast<float*>(arg) = static_cast<Pattern*>(f->data)->fps;
    return 0;
}

// Has to agree with patternProcess, which paints three separate planes, Y, U and V.
int patternGetPixFmt(MSFilter*, void* arg) {
    *static_cast<MSPixFmt*>(arg) = MS_YUV420P;
    return 0;
}

MSFilterMethod patternMethods[] = {{MS_FILTER_SET_VIDEO_SIZE, patternSetSize}, {MS_FILTER_GET_VIDEO_SIZE, patternGetSize},
                                   {MS_FILTER_SET_FPS, patternSetFps},         {MS_FILTER_GET_FPS, patternGetFps},
                                   {MS_FILTER_GET_PIX_FMT, patternGetPixFmt},
                                   // the stack offers every camera a preview window; ours has none
                                   {MS_VIDEO_DISPLAY_SET_NATIVE_WINDOW_ID, accepted},
                                   {0, nullptr}};

MSFilterDesc patternDesc = {MS_FILTER_PLUGIN_ID,
                            patternFilterName,
                            "Moving colour bars as a camera",
                            MS_FILTER_OTHER,
                            nullptr,
                            0,
                            1,
                            patternInit,
                            patternPreprocess,
                            patternProcess,
                            nullptr,
                            patternUninit,
                            patternMethods,
                            0};

// Declared ahead because the camera description names this function and the function in turn names
// the description.
void patternDetect(MSWebCamManager* manager);

// A camera with data gives one flat colour, one without gives the bars. The data must be an array
// of three bytes: setUpVideo points it at the engine's patternColour before any reader is made
// from it.
MSFilter* patternReader(MSWebCam* camera) {
    MSFilter* f = ms_factory_create_filter_from_desc(ms_web_cam_get_factory(camera), &patternDesc);
    if (f && camera->data)
        static_cast<Pattern*>(f->data)->flat = *static_cast<const std::array<uint8_t, 3>*>(camera->data);
    return f;
}

// No uninit callback is set, so nothing tries to free the camera's data, which belongs to the
// engine's VideoState.
MSWebCamDesc patternCameraDesc = {"TestPattern", patternDetect, nullptr, patternReader, nullptr, nullptr};

void patternDetect(MSWebCamManager* manager) {
    MSWebCam* camera = ms_web_cam_new(&patternCameraDesc);
    // The stack frees the name with the camera, so it needs its own copy. It is also part of the
    // camera's id, together with the driver type above; setUpVideo finds the camera by that id.
    camera->name = ms_strdup("Moving bars");
    // first in the list: the stack's default camera
    ms_web_cam_manager_prepend_cam(manager, camera);
}

// ---- media lists

bool isVideo(const json& entry) {
    return entry.is_object() && entry.value("MEDIA_TYPE", std::string()) == "MEDIA_TYPE_VIDEO";
}

// The media lists carry their flags as strings. A missing key, or a JSON boolean in place of a
// string, gives the default; any string other than exactly "true" counts as false.
bool flag(const json& entry, const char* key, bool otherwise) {
    if (!entry.is_object() || !entry.contains(key) || !entry[key].is_string())
        return otherwise;
    return entry[key].get<std::string>() == "true";
}

// Returns the first video entry and ignores further ones. The pointer leads into the list passed
// in, which must outlive its use; null means no video entry or no array.
const json* videoEntry(const json& media) {
    if (!media.is_array())
        return nullptr;
    for (const auto& entry : media) {
        if (isVideo(entry))
            return &entry;
    }
    return nullptr;
}

bool sends(LinphoneMediaDirection d) {
    return d == LinphoneMediaDirectionSendRecv || d == LinphoneMediaDirectionSendOnly;
}

// "1280x720" gives 1280 and 720. Text without an x, without digits on either side or with a number
// too big for int gives 0 and 0, which applySettings turns down.
std::pair<int, int> parseSize(const std::string& text) {
    auto x = text.find('x');
    if (x == std::string::npos)
        return {0, 0};
    try {
        return {std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
    } catch (const std::exception&) {
        return {0, 0};
    }
}

const char* const captureSizes[] = {"1280x720", "640x480", "320x240"};

// What the camera captures and what goes to the far end: the preview is the picture sent.
void setCaptureSize(LinphoneCore* core, int width, int height) {
    // The definition is reference counted, and the reference made here is dropped once the core
    // has been given it.
    LinphoneVideoDefinition* d = linphone_factory_create_video_definition(
        linphone_factory_get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    linphone_core_set_preferred_video_definition(core, d);
    linphone_core_set_preview_video_definition(core, d);
    linphone_video_definition_unref(d);
}

} // namespace

// The engine's video state, shared by all its calls. A renderer's target lives as long as its
// entry here or a display filter holds it. The fields screen and screenCall are set and cleared
// together, and camera stays set during sharing so that the stack can return to it.
struct SipEngine::VideoState {
    std::vector<std::string> cameras;
    std::string camera;
    // while the screen is shared: its resource ("display://main ..."), sent instead of the camera
    std::string screen;
    std::string screenCall; // the call it was shared into
    bool canSend() const { return !camera.empty() || !screen.empty(); }
    std::string source() const { return screen.empty() ? "camera://" + camera : screen; }
    std::shared_ptr<FrameTarget> preview;
    std::map<std::string, std::shared_ptr<FrameTarget>> callTargets;
    std::map<std::string, uintptr_t> callTokens;
    struct CallVideo {
        // The first two flags hold what was last seen with running streams, so videoCallState can
        // tell a change from a repeat.
        bool enabled = false;
        bool sending = false;
        bool changing = false; // our own update waits for its answer
        // False until the streams first run, which keeps the first negotiation from being reported
        // as a change.
        bool known = false;
    };
    std::map<std::string, CallVideo> calls;
    struct Renderer {
        int width = 0;
        int height = 0;
    };
    std::map<std::string, Renderer> renderers;
    // The ids in the order they were added, since the map sorts them. Both have to hold the same
    // ids.
    std::vector<std::string> rendererOrder;
    // the test pattern's one colour; the camera points at it for as long as the core lives
    std::array<uint8_t, 3> patternColour{};
};

// The order matters: filters and camera descriptions are registered before the core is told to use
// them, and the cameras are read after the reload, since that builds new camera objects and a
// colour attached earlier would be lost.
void SipEngine::setUpVideo() {
    _video = std::make_shared<VideoState>();
    MSFactory* factory = linphone_core_get_ms_factory(_core);
    // the codecs take a thread per core they are told of, and those threads wait for each other by spinning:
    // at call sizes one thread does the work with a tenth of the processor time, and keeps up on a busy machine
    ms_factory_set_cpu_count(factory, 1u);
    if (!ms_factory_lookup_filter_by_name(factory, displayFilterName))
        ms_factory_register_filter(factory, &displayDesc);
    if (_settings.videoTestPattern) {
        if (!ms_factory_lookup_filter_by_name(factory, patternFilterName))
            ms_factory_register_filter(factory, &patternDesc);
        ms_web_cam_manager_register_desc(ms_factory_get_web_cam_manager(factory), &patternCameraDesc);
    }
    registerScreenCamera(factory);
    linphone_core_reload_video_devices(_core);
    auto colour = yuvOfColour(_settings.videoTestPatternColour);
    if (colour)
        _video->patternColour = *colour;
    // the stack's own stand-ins for a camera (a still picture) are not offered
    for (const MSList* it = ms_web_cam_manager_get_list(ms_factory_get_web_cam_manager(factory)); it; it = it->next) {
        auto* cam = static_cast<MSWebCam*>(it->data);
        std::string name = ms_web_cam_get_string_id(cam);
        if (colour && cam->desc == &patternCameraDesc)
            cam->data = &_video->patternColour;
        // A list of what is allowed, so the screen camera and the stack's built-in ones stay out
        // of the choice.
        if (name == testPatternCamera || name.rfind("V4L2: ", 0) == 0)
            _video->cameras.push_back(name);
    }
    // Puts the test pattern first and leaves the others in their order: cameras A, pattern, B
    // become pattern, A, B. The first entry is then the default camera.
    std::stable_partition(_video->cameras.begin(), _video->cameras.end(),
                          [](const std::string& n) { return n == testPatternCamera; });
    _video->camera = _video->cameras.empty() ? std::string() : _video->cameras.front();

    bool camera = !_video->camera.empty();
    if (camera)
        linphone_core_set_video_device(_core, _video->camera.c_str());
    // Without a camera only capturing is turned off; display stays on, so calls can still receive
    // video.
    linphone_core_enable_video_capture(_core, camera ? TRUE : FALSE);
    linphone_core_enable_video_display(_core, TRUE);
    linphone_core_set_video_display_filter(_core, displayFilterName);
    linphone_core_use_preview_window(_core, TRUE);
    uintptr_t token = 0;
    _video->preview = makeTarget(&_host, "camera://" + _video->camera, true, &token);
    // Set before the token goes to the core, so the preview's filter never finds a target without
    // its device.
    _video->preview->device = _video->camera;
    linphone_core_set_native_preview_window_id(_core, reinterpret_cast<void*>(token));
    // Video offered by the far end is accepted, but the stack does not add video to calls by
    // itself; that is left to the call parameters.
    LinphoneVideoActivationPolicy* policy = linphone_factory_create_video_activation_policy(linphone_factory_get());
    linphone_video_activation_policy_set_automatically_accept(policy, TRUE);
    linphone_video_activation_policy_set_automatically_initiate(policy, FALSE);
    linphone_core_set_video_activation_policy(_core, policy);
    linphone_video_activation_policy_unref(policy);
    // the size and rate chosen are kept, not grown with the bandwidth measured
    linphone_core_set_video_preset(_core, "custom");
    setCaptureSize(_core, defaultWidth, defaultHeight);
    linphone_core_set_preferred_framerate(_core, defaultFps);
    // not the stack's fixed port: two engines on one machine would share it and take each other's packets
    linphone_core_set_video_port(_core, -1);
    // RTCP feedback: a decoder that lost a packet asks for a new picture instead of waiting for the next key frame
    linphone_core_set_avpf_mode(_core, LinphoneAVPFEnabled);
}

// An entry without flags means enabled and not muted; no video entry means no video. Muted video,
// or video with no camera or screen to send, becomes receive-only and not off, so the far end's
// picture still arrives.
void SipEngine::setVideoParams(LinphoneCallParams* params, const json& media) const {
    const json* video = videoEntry(media);
    bool enabled = video && flag(*video, "ENABLED", true);
    bool sending = enabled && !flag(*video, "MUTED", false) && _video && _video->canSend();
    linphone_call_params_enable_video(params, enabled ? TRUE : FALSE);
    if (enabled)
        linphone_call_params_set_video_direction(params, sending ? LinphoneMediaDirectionSendRecv
                                                                 : LinphoneMediaDirectionRecvOnly);
}

// Whether the call has video, and sends the camera: as negotiated, else as offered.
std::pair<bool, bool> SipEngine::videoOf(const Call& c) const {
    const LinphoneCallParams* params = nullptr;
    // The state decides whose description counts: the far end's offer while an incoming call is
    // unanswered, our own offer while an outgoing one is being set up, and the negotiated result
    // afterwards.
    LinphoneCallState state = linphone_call_get_state(c.call);
    if (state == LinphoneCallIncomingReceived || state == LinphoneCallIncomingEarlyMedia)
        params = linphone_call_get_remote_params(c.call);
    else if (state == LinphoneCallOutgoingInit || state == LinphoneCallOutgoingProgress ||
             state == LinphoneCallOutgoingRinging || state == LinphoneCallOutgoingEarlyMedia)
        params = linphone_call_get_params(c.call);
    else
        params = linphone_call_get_current_params(c.call);
    if (!params || !linphone_call_params_video_enabled(params))
        return {false, false};
    bool sending = sends(linphone_call_params_get_video_direction(params));
    if (state == LinphoneCallIncomingReceived || state == LinphoneCallIncomingEarlyMedia)
        sending = _video->canSend(); // what the far end offers us to receive
    // The negotiated direction alone is not enough: with neither a camera nor a screen nothing is
    // sent, whatever was agreed.
    return {true, sending && _video->canSend()};
}

// Audio comes first and is always there; video is added only when the call has it. Video that is
// received but not sent is listed as muted. The flags are strings, in the form that flag reads
// back.
json SipEngine::mediaList(const Call& c) const {
    json media = json::array({{{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                               {"ENABLED", "true"},
                               {"MUTED", linphone_call_get_microphone_muted(c.call) ? "true" : "false"},
                               {"SOURCE", ""},
                               {"LABEL", "audio_0"}}});
    auto [enabled, sending] = videoOf(c);
    if (enabled)
        media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"},
                         {"ENABLED", "true"},
                         {"MUTED", sending ? "false" : "true"},
                         {"SOURCE", _video->source()},
                         {"LABEL", "video_0"}});
    return media;
}

void SipEngine::addVideoDetails(const Call& c, json& details) const {
    auto [enabled, sending] = videoOf(c);
    bool receiving = false;
    auto target = _video->callTargets.find(c.id);
    if (target != _video->callTargets.end()) {
        // The media thread sets started when a picture arrives, so it is read under the target's
        // lock.
        std::lock_guard lock(target->second->mutex);
        receiving = target->second->started;
    }
    details["VIDEO_SOURCE"] = enabled ? _video->source() : "";
    details["DESKTOP_SHARING"] = _video->screen.empty() ? "none" : "local";
    details["VIDEO_MUTED"] = enabled && sending ? "false" : "true";
    details["AUDIO_ONLY"] = enabled ? "false" : "true";
    details["IS_VIDEO_RECEIVING"] = receiving ? "true" : "false";
}

// Follows a call through its life: it makes the renderer when the call appears, binds it and
// reports media changes when the streams run, and drops everything when the call is released.
void SipEngine::videoCallState(Call& c, LinphoneCallState state) {
    if (!_video)
        return;
    auto& v = _video->calls[c.id];
    switch (state) {
    case LinphoneCallOutgoingInit:
    case LinphoneCallIncomingReceived:
        // Only the first of these states makes a target; a second one would leave the display
        // feeding a renderer the engine no longer holds. The target is stored before its token is
        // passed on, because the registry would not keep it alive.
        if (!_video->callTargets.count(c.id)) {
            uintptr_t token = 0;
            _video->callTargets[c.id] = makeTarget(&_host, c.id, false, &token);
            _video->callTokens[c.id] = token;
            linphone_call_set_native_video_window_id(c.call, reinterpret_cast<void*>(token));
        }
        break;
    case LinphoneCallStreamsRunning: {
        // a video stream added later (an upgrade) has its display only now
        if (auto token = _video->callTokens.find(c.id); token != _video->callTokens.end())
            linphone_call_set_native_video_window_id(c.call, reinterpret_cast<void*>(token->second));
        auto [enabled, sending] = videoOf(c);
        bool changed = !v.known || enabled != v.enabled || sending != v.sending;
        // The first run of the streams is silent. Afterwards a change is reported whoever made it,
        // so the far end adding video is too. An update of our own is reported even when nothing
        // changed, so a refused request still gets its answer.
        if (v.changing || (v.known && changed))
            _host.emit("call", "mediaNegotiationStatus", {c.id, "NEGOTIATED", mediaList(c)});
        if (v.known && sending != v.sending && (enabled || v.enabled))
            _host.emit("call", "videoMuted", {c.id, !sending});
        v.known = true;
        v.changing = false;
        v.enabled = enabled;
        v.sending = sending;
        break;
    }
    case LinphoneCallError:
    case LinphoneCallEnd:
        if (v.changing) {
            v.changing = false;
        }
        break;
    case LinphoneCallReleased:
        // the next call sends the camera again
        if (!_video->screen.empty() && _video->screenCall == c.id) {
            _video->screen.clear();
            _video->screenCall.clear();
            if (!_video->camera.empty())
                linphone_core_set_video_device(_core, _video->camera.c_str());
        }
        // From here v refers to an erased entry and must not be used. A display filter that still
        // holds the target keeps it alive until it stops feeding it.
        _video->calls.erase(c.id);
        _video->callTargets.erase(c.id);
        _video->callTokens.erase(c.id);
        break;
    default:
        break;
    }
}

// Asks the far end for new video settings; possible only while the streams run. True means the
// request went out, not that it was agreed: the outcome shows when the streams run again and
// videoCallState compares the two.
bool SipEngine::updateVideo(Call& c, bool enabled, bool sending) {
    LinphoneCallState state = linphone_call_get_state(c.call);
    if (state != LinphoneCallStreamsRunning)
        return false;
    // Made from the call itself, so that what is not changed here stays as it is.
    LinphoneCallParams* params = linphone_core_create_call_params(_core, c.call);
    linphone_call_params_enable_video(params, enabled ? TRUE : FALSE);
    if (enabled)
        linphone_call_params_set_video_direction(
            params, sending && _video->canSend() ? LinphoneMediaDirectionSendRecv : LinphoneMediaDirectionRecvOnly);
    bool ok = linphone_call_update(c.call, params) == 0;
    linphone_call_params_unref(params);
    if (ok)
        _video->calls[c.id].changing = true;
    return ok;
}

// The call sends the core's video source as chosen now: a running video stream changes its source, a call
// without video sent gets it by an update.
bool SipEngine::sendSource(Call& c) {
    if (linphone_call_get_state(c.call) != LinphoneCallStreamsRunning)
        return true; // taken when the streams start
    auto [hasVideo, isSending] = videoOf(c);
    // The agreed media stay the same, so no parameters are passed and changing is not set: no
    // negotiation event is awaited on this path.
    if (hasVideo && isSending)
        return linphone_call_update(c.call, nullptr) == 0;
    return updateVideo(c, true, true);
}

bool SipEngine::offersCamera(const std::string& device) const {
    return _video && std::find(_video->cameras.begin(), _video->cameras.end(), device) != _video->cameras.end();
}

// An empty call id means the camera preview; an unknown call is ignored. There is one tap per
// target, so a new one replaces the old and an empty function removes it.
void SipEngine::tapFrames(const std::string& callId, std::function<void(const MSPicture&)> tap) {
    if (!_video)
        return;
    std::shared_ptr<FrameTarget> target = _video->preview;
    if (!callId.empty()) {
        auto it = _video->callTargets.find(callId);
        if (it == _video->callTargets.end())
            return;
        target = it->second;
    }
    std::function<void(const MSPicture&)> previous;
    {
        std::lock_guard lock(target->mutex);
        // The media thread calls a copy of the tap outside the lock, so the old one may still be
        // running when this returns. What it captures has to stay valid until then.
        previous = std::move(target->tap);
        target->tap = std::move(tap);
    }
    // the old one ends here, not under the renderer's lock
}

// Nothing returned means the operation, or its call, is not handled here and others may try. A
// JSON null means it was handled and has no result; false means it was refused.
std::optional<json> SipEngine::videoOp(const std::string& op, const json& a) {
    if (!_video)
        return std::nullopt;
    auto str = [&](const char* key) { return a.value(key, std::string()); };
    auto known = [&](const std::string& device) {
        return std::find(_video->cameras.begin(), _video->cameras.end(), device) != _video->cameras.end();
    };
    if (op == "VideoController.getDeviceList")
        return json(_video->cameras);
    if (op == "VideoController.getDefaultDevice")
        return json(_video->camera);
    if (op == "VideoController.setDefaultDevice") {
        std::string device = str("device");
        if (!known(device)) {
            _host.log("no such camera: " + device);
            return json(nullptr);
        }
        // a shared screen stays the source until the sharing ends
        if (_video->screen.empty() && linphone_core_set_video_device(_core, device.c_str()) != 0) {
            _host.log("no such camera: " + device);
            return json(nullptr);
        }
        // While a screen is shared this only remembers the choice; the core gets the camera when
        // the sharing call is released.
        _video->camera = device;
        std::lock_guard lock(_video->preview->mutex);
        // A running preview keeps its name, so that its decodingStopped matches the
        // decodingStarted already sent.
        if (!_video->preview->started) {
            _video->preview->renderer = "camera://" + device;
            _video->preview->device = device;
        }
        return json(nullptr);
    }
    if (op == "VideoController.getCapabilities") {
        if (!known(str("device")))
            return json::object();
        // Each known camera gets the same fixed sizes and rates, in the form {"1280x720": ["30",
        // "15"], ...}; the device itself is not asked.
        json sizes = json::object();
        for (const char* size : captureSizes)
            sizes[size] = json::array({"30", "15"});
        return json{{"default", sizes}};
    }
    if (op == "VideoController.getSettings") {
        std::string device = str("device");
        if (!known(device))
            return json::object();
        // Size and rate belong to the core and not to a device, so each known camera reports the
        // same values.
        const LinphoneVideoDefinition* d = linphone_core_get_preferred_video_definition(_core);
        std::string size = d ? std::to_string(linphone_video_definition_get_width(d)) + "x" +
                                   std::to_string(linphone_video_definition_get_height(d))
                             : std::string();
        return json{{"name", device},
                    {"id", device},
                    {"size", size},
                    {"rate", std::to_string(static_cast<int>(linphone_core_get_preferred_framerate(_core)))}};
    }
    if (op == "VideoController.applySettings") {
        if (!known(str("device")))
            return json(nullptr);
        auto settings = a.value("settings", std::map<std::string, std::string>());
        // Size and rate are handled separately, so a bad size does not stop a good rate. Sizes
        // beyond those listed by getCapabilities are taken as well, up to 4096 a side.
        if (settings.count("size")) {
            auto [w, h] = parseSize(settings["size"]);
            if (w > 0 && h > 0 && w <= 4096 && h <= 4096) {
                setCaptureSize(_core, w, h);
            } else {
                _host.log("not a capture size: " + settings["size"]);
            }
        }
        if (settings.count("rate")) {
            try {
                float fps = std::stof(settings["rate"]);
                // A number outside 1 to 60 leaves the rate unchanged without a log line; only text
                // that is not a number is logged.
                if (fps >= 1 && fps <= 60)
                    linphone_core_set_preferred_framerate(_core, fps);
            } catch (const std::exception&) {
                _host.log("not a frame rate: " + settings["rate"]);
            }
        }
        return json(nullptr);
    }

    if (op == "Client.renderers")
        return json(_video->rendererOrder);
    if (op == "Client.addRenderer") {
        std::string id = str("id");
        // A second add with the same id is refused and keeps the first one's size;
        // updateRendererDims is the way to change it.
        if (id.empty() || _video->renderers.count(id))
            return json(false);
        _video->renderers[id] = {std::clamp(a.value("width", 0), 0, 4096), std::clamp(a.value("height", 0), 0, 4096)};
        _video->rendererOrder.push_back(id);
        return json(true);
    }
    if (op == "Client.updateRendererDims") {
        auto it = _video->renderers.find(str("id"));
        if (it != _video->renderers.end())
            it->second = {std::clamp(a.value("width", 0), 0, 4096), std::clamp(a.value("height", 0), 0, 4096)};
        return json(nullptr);
    }
    if (op == "Client.removeRenderer") {
        std::string id = str("id");
        _video->renderers.erase(id);
        _video->rendererOrder.erase(std::remove(_video->rendererOrder.begin(), _video->rendererOrder.end(), id),
                                    _video->rendererOrder.end());
        return json(nullptr);
    }
    if (op == "Client.getRendererConf") {
        auto it = _video->renderers.find(str("id"));
        if (it == _video->renderers.end())
            return json{{"width", 0}, {"height", 0}, {"fps", 0}};
        // The rate is the one the core is set to, not one measured on this renderer.
        return json{{"width", it->second.width},
                    {"height", it->second.height},
                    {"fps", static_cast<int>(linphone_core_get_preferred_framerate(_core))}};
    }

    // The list has to state the whole wish, not just the changes: no video entry turns video off,
    // and no audio entry unmutes the microphone. Muting takes effect at once, while a video change
    // waits for the far end.
    if (op == "CallController.requestMediaChange") {
        Call* c = callById(str("id"));
        const json media = a.value("media", json::array());
        const json* video = videoEntry(media);
        if (!c || c->ended)
            return std::nullopt; // not a call of ours (a conference?): the others may know it
        bool audioMuted = false;
        for (const auto& entry : media) {
            if (entry.is_object() && entry.value("MEDIA_TYPE", std::string()) == "MEDIA_TYPE_AUDIO")
                audioMuted = flag(entry, "MUTED", false);
        }
        if (audioMuted != static_cast<bool>(linphone_call_get_microphone_muted(c->call))) {
            linphone_call_set_microphone_muted(c->call, audioMuted ? TRUE : FALSE);
            _host.emit("call", "audioMuted", {c->id, audioMuted});
        }
        bool enabled = video && flag(*video, "ENABLED", true);
        bool sending = enabled && !flag(*video, "MUTED", false);
        auto [hasVideo, isSending] = videoOf(*c);
        // With no change no update is sent and no new state would follow, so the event the asker
        // waits for is sent here. Asking for muted video on a receive-only call ends this way.
        if (enabled == hasVideo && sending == isSending) {
            _host.emit("call", "mediaNegotiationStatus", {c->id, "NEGOTIATED", mediaList(*c)});
            return json(true);
        }
        return json(updateVideo(*c, enabled, sending));
    }
    if (op == "CallController.attachLocalVideo") {
        Call* c = callById(str("callId"));
        if (!c || c->ended)
            return json(nullptr);
        auto [hasVideo, isSending] = videoOf(*c);
        bool attach = a.value("attach", false);
        // Only starts or stops sending on a call that already has video; it never adds video to an
        // audio call. The result is null either way.
        if (hasVideo && attach != isSending)
            updateVideo(*c, true, attach);
        return json(nullptr);
    }
    if (op == "CallController.switchInput") {
        Call* c = callById(str("id"));
        std::string resource = str("resource");
        if (!c || c->ended)
            return std::nullopt;
        if (resource.rfind("display://", 0) == 0) {
            auto area = parseDisplaySource(resource);
            std::string error;
            if (!area) {
                _host.log("not a screen to share: " + resource);
                return json(false);
            }
            if (!screenReachable(error)) {
                _host.log("the screen cannot be shared: " + error);
                return json(false);
            }
            // The area goes first, because the screen camera reads it when it next starts. The
            // checks stop at the first failure, before screen and screenCall are touched, so a
            // failed request does not count as sharing.
            if (!setScreenArea(linphone_core_get_ms_factory(_core), *area) ||
                linphone_core_set_video_device(_core, screenCamera) != 0) {
                _host.log("the screen cannot be shared: no screen source");
                return json(false);
            }
            _video->screen = displaySource(*area);
            // Remembers the call that started the sharing: when it is released the camera comes
            // back, while the end of another call leaves the screen shared.
            _video->screenCall = c->id;
            return json(sendSource(*c));
        }
        const std::string prefix = "camera://";
        if (resource.rfind(prefix, 0) != 0) {
            _host.log("no video source " + resource + " on this engine");
            return json(false);
        }
        std::string device = resource.substr(prefix.size());
        if (!known(device) || linphone_core_set_video_device(_core, device.c_str()) != 0)
            return json(false);
        // Switching to a camera ends a screen share and also makes this camera the default for
        // later calls.
        _video->camera = device;
        _video->screen.clear();
        _video->screenCall.clear();
        return json(sendSource(*c));
    }
    return std::nullopt;
}

} // namespace platform::parlo::sip
