// The shared screen: a capture filter that takes the X11 screen's pixels (through shared memory where the
// server offers it) and scales them to the call's capture size, at a bounded rate.
#include "platform/parlo/sip/sip_screen.h"

#include <mediastreamer2/msfactory.h>
#include <mediastreamer2/msfilter.h>
#include <mediastreamer2/msinterfaces.h>
#include <mediastreamer2/msticker.h>
#include <mediastreamer2/msvideo.h>
#include <mediastreamer2/mswebcam.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <regex>

namespace platform::parlo::sip {

namespace {

// Also the key by which registerScreenCamera() sees that the filter is already registered.
constexpr const char* screenFilterName = "TalvanoScreen";

// What the camera keeps between its starts: the area chosen last.
struct ScreenCam {
    // setScreenArea() writes the area while a starting filter may be reading it, so both take this
    // lock.
    std::mutex mutex;
    ScreenArea area;
};

// One X connection, used on the filter's ticker thread only.
struct Grabber {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    // The area really captured, as clamped by measure(), not the one asked for.
    ScreenArea area;
    // shared memory for one picture of the area, when the server takes it
    xcb_shm_seg_t segment = 0;
    int shmId = -1;
    uint8_t* shared = nullptr;
    std::size_t sharedBytes = 0;
    bool broken = false; // logged once; the filter sends nothing more

    ~Grabber() { close(); }

    // The server's side is detached while the connection still exists, and the connection goes
    // last. Each step checks its own field, so this also cleans up after an open() that stopped
    // halfway, and the reset fields allow another open().
    void close() {
        if (connection && segment)
            xcb_shm_detach(connection, segment);
        if (shared)
            shmdt(shared);
        shared = nullptr;
        sharedBytes = 0;
        segment = 0;
        shmId = -1;
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
    }

    // The screen's size and the area clamped to it.
    bool measure(const ScreenArea& wanted) {
        // xcb allocates errors and replies, and the caller frees them; free() accepts the null
        // left when there was no error.
        xcb_generic_error_t* error = nullptr;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), &error);
        std::free(error);
        if (!geometry)
            return false;
        screenWidth = geometry->width;
        screenHeight = geometry->height;
        std::free(geometry);
        // On a screen 1920 wide, x 1900 with width 200 becomes x 1900 with width 20, and x 5000
        // becomes 1918 with width 2. A width or height of 0 takes the rest of the screen.
        area.x = std::clamp(wanted.x, 0, std::max(0, screenWidth - 2));
        area.y = std::clamp(wanted.y, 0, std::max(0, screenHeight - 2));
        area.width = wanted.width > 0 ? std::min(wanted.width, screenWidth - area.x) : screenWidth - area.x;
        area.height = wanted.height > 0 ? std::min(wanted.height, screenHeight - area.y) : screenHeight - area.y;
        // A picture with 4:2:0 colour needs at least two pixels each way.
        return area.width >= 2 && area.height >= 2;
    }

    bool open(const ScreenArea& wanted) {
        int preferred = 0;
        // xcb_connect returns an object even on failure, and that too has to be disconnected,
        // which close() does.
        connection = xcb_connect(nullptr, &preferred);
        if (xcb_connection_has_error(connection)) {
            ms_error("screen sharing: no X server at DISPLAY=%s", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
            close();
            return false;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        // Steps to the screen that DISPLAY names, as in ":0.1"; running out of screens is caught
        // below.
        for (int i = 0; i < preferred && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem <= 0) {
            close();
            return false;
        }
        root = it.data->root;
        // only pictures of 32 bits a pixel, blue first (the servers' usual 24-bit depth) are taken
        bool format = false;
        // Depth 24 stored in 32 bits passes, while depth 24 packed in 24 bits or depth 16 in 16
        // bits does not.
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
            if (f.data->depth == it.data->root_depth)
                format = f.data->bits_per_pixel == 32;
        }
        if (!format || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
            ms_error("screen sharing: the screen's depth of %d bits is not supported", it.data->root_depth);
            close();
            return false;
        }
        if (!measure(wanted)) {
            ms_error("screen sharing: the screen has no area to share");
            close();
            return false;
        }
        // Comes last and may fail without harm: grab() then fetches the pictures over the
        // connection.
        attachShared();
        return true;
    }

    // `segment` is nonzero at the end only if the server attached the memory too; grab() chooses
    // its way by that.
    void attachShared() {
        xcb_generic_error_t* error = nullptr;
        xcb_shm_query_version_reply_t* version =
            xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), &error);
        std::free(error);
        if (!version)
            return; // a remote server: the pictures come over the connection
        std::free(version);
        // Sized for the whole screen, not the area: 1920 by 1080 takes 8294400 bytes. An area
        // measured again within that size still fits.
        const std::size_t bytes = static_cast<std::size_t>(screenWidth) * static_cast<std::size_t>(screenHeight) * 4;
        shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmId < 0)
            return;
        void* at = shmat(shmId, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            // A System V segment outlives the process unless it is marked for removal, so this
            // exit has to do it as well.
            shmctl(shmId, IPC_RMID, nullptr);
            shmId = -1;
            return;
        }
        shared = static_cast<uint8_t*>(at);
        sharedBytes = bytes;
        segment = xcb_generate_id(connection);
        // The checked request waits for the server's answer, so the server has attached the
        // segment before it is marked for removal below.
        error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(shmId), 0));
        // the segment goes once both sides have let go of it
        shmctl(shmId, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(shared);
            shared = nullptr;
            sharedBytes = 0;
            segment = 0;
        }
    }

    // The area's pixels (blue, green, red, unused) and their row length; null when the server refused.
    const uint8_t* grab(int& stride, xcb_get_image_reply_t*& owned) {
        // Set only when the picture came over the connection. The caller must free it, but only
        // after using the pixels, which lie inside it; shared pixels stay with the Grabber.
        owned = nullptr;
        stride = area.width * 4;
        // The X protocol carries positions as signed and sizes as unsigned 16-bit numbers.
        const auto x = static_cast<int16_t>(area.x), y = static_cast<int16_t>(area.y);
        const auto w = static_cast<uint16_t>(area.width), h = static_cast<uint16_t>(area.height);
        xcb_generic_error_t* error = nullptr;
        // a screen grown since the start no longer fits the shared picture
        if (segment && static_cast<std::size_t>(stride) * area.height <= sharedBytes) {
            // The pixels land at the start of the shared memory. The reply only says that they are
            // there, so it can be freed at once.
            xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
                connection, xcb_shm_get_image(connection, root, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0),
                &error);
            std::free(error);
            if (!reply)
                return nullptr;
            std::free(reply);
            return shared;
        }
        owned = xcb_get_image_reply(connection,
                                    xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, w, h, ~0u), &error);
        std::free(error);
        if (!owned)
            return nullptr;
        // Checked so that the scaler cannot read past the end of a short reply.
        if (xcb_get_image_data_length(owned) < stride * area.height) {
            std::free(owned);
            owned = nullptr;
            return nullptr;
        }
        return xcb_get_image_data(owned);
    }
};

// The state of one filter; `cam` is borrowed from the camera and stays null until screenReader()
// sets it.
struct Screen {
    ScreenCam* cam = nullptr;
    MSVideoSize size{640, 480};
    float fps = screenMaxFps;
    MSFrameRateController rate{};
    MSYuvBufAllocator* buffers = nullptr;
    SwsContext* scaler = nullptr;
    Grabber grabber;
};

// Pairs with screenUninit(). No X connection yet: that is opened when the stream starts.
void screenInit(MSFilter* f) {
    auto* s = new Screen;
    s->buffers = ms_yuv_buf_allocator_new();
    f->data = s;
}

void screenUninit(MSFilter* f) {
    auto* s = static_cast<Screen*>(f->data);
    ms_yuv_buf_allocator_free(s->buffers);
    sws_freeContext(s->scaler);
    delete s;
    f->data = nullptr;
}

// Runs as the stream starts. The area is read here, so a change made by setScreenArea() takes
// effect at the next start, not in a running stream.
void screenPreprocess(MSFilter* f) {
    auto* s = static_cast<Screen*>(f->data);
    ms_video_init_framerate_controller(&s->rate, s->fps);
    ScreenArea wanted;
    if (s->cam) {
        // Held just for the copy, so that setScreenArea() does not wait for the X server.
        std::lock_guard lock(s->cam->mutex);
        wanted = s->cam->area;
    }
    s->grabber.broken = !s->grabber.open(wanted);
}

// Closes the connection but keeps the filter's size, rate and camera for another start.
void screenPostprocess(MSFilter* f) {
    static_cast<Screen*>(f->data)->grabber.close();
}

// Called at every tick, far more often than pictures are due; the rate controller lets through
// only the ticks that keep to the chosen rate.
void screenProcess(MSFilter* f) {
    auto* s = static_cast<Screen*>(f->data);
    if (s->grabber.broken || !ms_video_capture_new_frame(&s->rate, f->ticker->time))
        return;
    int stride = 0;
    xcb_get_image_reply_t* owned = nullptr;
    const uint8_t* pixels = s->grabber.grab(stride, owned);
    if (!pixels) {
        // the screen may have changed its size: measured again, and given up only when it has none
        ScreenArea wanted = s->grabber.area;
        // This tick sends no picture either way; if measuring succeeds, a later one tries again
        // with the new area.
        if (!s->grabber.measure(wanted)) {
            ms_error("screen sharing: the screen cannot be read any more");
            s->grabber.broken = true;
        }
        return;
    }
    const int w = s->grabber.area.width, h = s->grabber.area.height;
    MSPicture picture{};
    mblk_t* m = ms_yuv_buf_allocator_get(s->buffers, &picture, s->size.width, s->size.height);
    // Reuses the scaler while both sizes stay the same and builds a new one when either changes,
    // for instance after the area was measured again. BGR0 is the byte order that open() insisted
    // on.
    s->scaler = sws_getCachedContext(s->scaler, w, h, AV_PIX_FMT_BGR0, picture.w, picture.h, AV_PIX_FMT_YUV420P,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m && s->scaler) {
        const uint8_t* in[4] = {pixels, nullptr, nullptr, nullptr};
        const int inStrides[4] = {stride, 0, 0, 0};
        sws_scale(s->scaler, in, inStrides, 0, h, picture.planes, picture.strides);
        // The ticker counts milliseconds and video timestamps run at 90 kHz: 1000 ms becomes
        // 90000. The cast lets the value wrap at 32 bits, as RTP timestamps do.
        mblk_set_timestamp_info(m, static_cast<uint32_t>(f->ticker->time * 90));
        ms_queue_put(f->outputs[0], m);
    } else if (m) {
        // Without a scaler the buffer is not queued, so it has to be released here.
        freemsg(m);
    }
    // Only now, since the pixels may lie inside this reply; it is null when they came through
    // shared memory.
    std::free(owned);
}

int screenSetSize(MSFilter* f, void* arg) {
    auto* s = static_cast<Screen*>(f->data);
    auto size = *static_cast<MSVideoSize*>(arg);
    // Clearing the lowest bit makes the size even, as 4:2:0 pictures need: 641 becomes 640. Then 5
    // is raised to 16 and 5000 cut to 4096, both even too.
    s->size.width = std::clamp(size.width & ~1, 16, 4096);
    s->size.height = std::clamp(size.height & ~1, 16, 4096);
    return 0;
}

int screenGetSize(MSFilter* f, void* arg) {
    *static_cast<MSVideoSize*>(arg) = static_cast<Screen*>(f->data)->size;
    return 0;
}

// Restarts the rate controller, so a new rate applies to a running stream as well.
int screenSetFps(MSFilter* f, void* arg) {
    auto* s = static_cast<Screen*>(f->data);
    s->fps = std::clamp(*static_cast<float*>(arg), 1.0f, screenMaxFps);
    ms_video_init_framerate_controller(&s->rate, s->fps);
    return 0;
}

int screenGetFps(MSFilter* f, void* arg) {
    *static_cast<float*>(arg) = static_cast<Screen*>(f->data)->fps;
    return 0;
}

// Must name the format that screenProcess() has the scaler produce.
int screenGetPixFmt(MSFilter*, void* arg) {
    *static_cast<MSPixFmt*>(arg) = MS_YUV420P;
    return 0;
}

// A capture filter has no window to draw in; returning 0 tells the caller that the request was
// accepted.
int screenAccepted(MSFilter*, void*) {
    return 0;
}

// The entry with id 0 ends the table and has to stay last.
MSFilterMethod screenMethods[] = {{MS_FILTER_SET_VIDEO_SIZE, screenSetSize},
                                  {MS_FILTER_GET_VIDEO_SIZE, screenGetSize},
                                  {MS_FILTER_SET_FPS, screenSetFps},
                                  {MS_FILTER_GET_FPS, screenGetFps},
                                  {MS_FILTER_GET_PIX_FMT, screenGetPixFmt},
                                  {MS_VIDEO_DISPLAY_SET_NATIVE_WINDOW_ID, screenAccepted},
                                  {0, nullptr}};

// Filled by position, so the order must follow MSFilterDesc. The 0 and 1 after the null are the
// numbers of inputs and outputs.
MSFilterDesc screenDesc = {MS_FILTER_PLUGIN_ID,
                           screenFilterName,
                           "The X11 screen as a camera",
                           MS_FILTER_OTHER,
                           nullptr,
                           0,
                           1,
                           screenInit,
                           screenPreprocess,
                           screenProcess,
                           screenPostprocess,
                           screenUninit,
                           screenMethods,
                           0};

// Declared ahead because the camera's descriptor names this function and the function uses the
// descriptor.
void screenDetect(MSWebCamManager* manager);

// The filter borrows the ScreenCam, which screenCamUninit() deletes with the camera, so the camera
// must outlive its filters.
MSFilter* screenReader(MSWebCam* camera) {
    MSFilter* f = ms_factory_create_filter_from_desc(ms_web_cam_get_factory(camera), &screenDesc);
    if (f)
        static_cast<Screen*>(f->data)->cam = static_cast<ScreenCam*>(camera->data);
    return f;
}

void screenCamUninit(MSWebCam* camera) {
    delete static_cast<ScreenCam*>(camera->data);
    camera->data = nullptr;
}

MSWebCamDesc screenCameraDesc = {"Screen", screenDetect, nullptr, screenReader, screenCamUninit, nullptr};

// Adds one camera for the whole screen device. Its name is a heap copy because mediastreamer2
// frees it together with the camera.
void screenDetect(MSWebCamManager* manager) {
    MSWebCam* camera = ms_web_cam_new(&screenCameraDesc);
    camera->name = ms_strdup("main");
    camera->data = new ScreenCam;
    ms_web_cam_manager_add_cam(manager, camera);
}

} // namespace

std::optional<ScreenArea> parseDisplaySource(const std::string& resource) {
    static const std::regex form(R"(display://main (\d{1,5})x(\d{1,5}) \+(\d{1,5})x(\d{1,5}))");
    std::smatch m;
    if (!std::regex_match(resource, m, form))
        return std::nullopt;
    ScreenArea area{std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])};
    // Positions up to 32767 fit the signed 16-bit numbers that grab() sends. Whether the area lies
    // on the screen is left to measure().
    if (area.width < 2 || area.height < 2 || area.width > 32767 || area.height > 32767 || area.x > 32767 ||
        area.y > 32767)
        return std::nullopt;
    return area;
}

// Writes the form that parseDisplaySource() reads, size first.
std::string displaySource(const ScreenArea& area) {
    return "display://main " + std::to_string(area.width) + "x" + std::to_string(area.height) + " +" +
           std::to_string(area.x) + "x" + std::to_string(area.y);
}

void registerScreenCamera(MSFactory* factory) {
    // The lookup keeps a second call on the same factory from registering the filter twice.
    if (!ms_factory_lookup_filter_by_name(factory, screenFilterName))
        ms_factory_register_filter(factory, &screenDesc);
    ms_web_cam_manager_register_desc(ms_factory_get_web_cam_manager(factory), &screenCameraDesc);
}

bool setScreenArea(MSFactory* factory, const ScreenArea& area) {
    MSWebCam* camera = ms_web_cam_manager_get_cam(ms_factory_get_web_cam_manager(factory), screenCamera);
    // The descriptor is compared before the cast below: another driver's camera would carry data
    // of another type.
    if (!camera || camera->desc != &screenCameraDesc || !camera->data)
        return false;
    auto* cam = static_cast<ScreenCam*>(camera->data);
    std::lock_guard lock(cam->mutex);
    cam->area = area;
    return true;
}

// Opens a connection just to see whether a server answers and closes it again; `error` is written
// only when the result is false.
bool screenReachable(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "no X display (DISPLAY is not set)";
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool ok = !xcb_connection_has_error(connection);
    // Needed for a failed connection too, whose object is released here.
    xcb_disconnect(connection);
    if (!ok)
        error = std::string("no X server answers at DISPLAY=") + display;
    return ok;
}

} // namespace platform::parlo::sip
