/*
 * Drives the engine library through its C bindings and checks what reaches a video frame callback:
 * on which thread, with what size and pixels, and when the callback's context is released. The
 * callback tests share one shape: add a renderer or build a conference, register a callback with a
 * context object on the test's stack, advance the simulation or pump the client, then inspect the
 * context. Frames are expected on a thread other than the test's, so the counters are atomic and
 * the pixel data sits behind a mutex. The remaining tests follow the decoding events of a video
 * call and of injected sources.
 */
#include "parlo_test_support.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace parlotest;
using json = nlohmann::json;

namespace {

// Stands for a texture of the video-texture plug-in.
struct Owner {
    // Atomic because the callbacks write these on the engine's thread while the test body reads
    // them.
    std::atomic<int> frames{0};
    std::atomic<int> released{0};
    std::atomic<bool> wrongThread{false};
    std::atomic<bool> badPixels{false};
    // Taken where the Owner is constructed, in the test body, so onFrame can tell whether it is
    // being called on that same thread.
    std::thread::id testThread = std::this_thread::get_id();
    std::mutex mutex;
    // Starts below zero so that a first frame with timestamp 0 still passes the strictly
    // increasing check in onFrame.
    int64_t lastTimestamp = -1;
    int32_t width = 0, height = 0;
};

// Checks one delivered frame and records the result in the Owner, since the test body cannot
// inspect the buffer itself. A call without data returns 0 and counts nothing; a counted frame
// returns 1, even if its pixels were found bad.
uint8_t onFrame(void* context, const uint8_t* data, int64_t timestamp, int32_t width, int32_t height) {
    auto* owner = static_cast<Owner*>(context);
    if (!data)
        return 0;
    if (std::this_thread::get_id() == owner->testThread)
        owner->wrongThread = true;
    std::lock_guard lock(owner->mutex);
    // every pixel is opaque BGRA and the pattern moves on
    for (int32_t i = 0; i < width * height; ++i) {
        // Four bytes a pixel with alpha last: the alpha of pixel 2 is byte 2 * 4 + 3 = 11.
        if (data[i * 4 + 3] != 255)
            owner->badPixels = true;
    }
    // An equal timestamp is an error too, so a frame delivered twice is caught. It shares the flag
    // with the alpha check, so a set badPixels can mean either.
    if (timestamp <= owner->lastTimestamp)
        owner->badPixels = true;
    owner->lastTimestamp = timestamp;
    owner->width = width;
    owner->height = height;
    // Incremented after the size is stored, so a test that reads the new count also sees the size
    // of that frame.
    ++owner->frames;
    return 1;
}

// Counts instead of setting a flag, so that a context released twice shows up as 2.
void onRelease(void* context) {
    ++static_cast<Owner*>(context)->released;
}

} // namespace

class VideoTest : public SessionTest {
protected:
    bool addRenderer(const std::string& id, uint32_t w, uint32_t h) {
        // The string handle is the caller's to release, so the result is kept in ok until that is
        // done.
        auto* text = lib().text(id);
        bool ok = lib().parlokit_bindings_Client_addRenderer__String_UInt_UInt(client->client, client->queue,
                                                                               text, w, h);
        lib().parlokit_std_string_release_handle(text);
        return ok;
    }
    void removeRenderer(const std::string& id) {
        auto* text = lib().text(id);
        lib().parlokit_bindings_Client_removeRenderer__String(client->client, client->queue, text);
        lib().parlokit_std_string_release_handle(text);
    }
};

TEST_F(VideoTest, FramesComeFromTheEngineThreadAndOnlyTheOwnerCanReset) {
    ASSERT_TRUE(addRenderer("r1", 32, 24));
    // The id is taken now, so the second add must report failure. The configuration read below
    // must still be there for the first one.
    EXPECT_FALSE(addRenderer("r1", 32, 24));
    auto* id = lib().text("r1");
    auto* conf = lib().parlokit_bindings_Client_getRendererConf__String(client->client, client->queue, id);
    EXPECT_EQ(lib().parlokit_bindings_RendererConfiguration_get_field_width(conf), 32);
    EXPECT_EQ(lib().parlokit_bindings_RendererConfiguration_get_field_height(conf), 24);
    // The rate was not passed to addRenderer; it comes from the engine, and the count of ten
    // frames further down depends on it.
    EXPECT_EQ(lib().parlokit_bindings_RendererConfiguration_get_field_fps(conf), 10);
    lib().parlokit_bindings_RendererConfiguration_release_handle(conf);
    lib().parlokit_std_string_release_handle(id);

    Owner first, second;
    lib().set_renderer_frame_callback(&onFrame, &first, &onRelease, "r1");
    // 1000 ms at 10 frames per second gives exactly 10 frames. Nothing is pumped before the count
    // is read, so all ten must have been delivered when the call returns.
    lib().parlosim_advance(1000); // one second at 10 frames per second
    EXPECT_EQ(first.frames.load(), 10);
    EXPECT_FALSE(first.wrongThread);
    EXPECT_FALSE(first.badPixels);
    EXPECT_EQ(first.width, 32);
    EXPECT_EQ(first.height, 24);

    // a newer owner replaces the callback; the old one is given back once
    lib().set_renderer_frame_callback(&onFrame, &second, &onRelease, "r1");
    EXPECT_EQ(first.released.load(), 1);
    // Taken after the replacement, so one more frame to the old owner during the pumping below
    // would show.
    int before = first.frames;
    lib().reset_renderer_frame_callback("r1", &first); // the old owner's reset must not drop the new callback
    client->pumpFor(500);
    EXPECT_EQ(first.frames.load(), before);
    // Only a lower bound, because the number of frames that arrive while pumping is not fixed.
    EXPECT_GE(second.frames.load(), 2);
    // Still zero although a reset was just made for this renderer: that reset named the other
    // context and must not match.
    EXPECT_EQ(second.released.load(), 0);

    // This time the context matches the registered one, so the callback goes and its context is
    // released before the call returns.
    lib().reset_renderer_frame_callback("r1", &second);
    EXPECT_EQ(second.released.load(), 1);
    int stopped = second.frames;
    client->pumpFor(500);
    EXPECT_EQ(second.frames.load(), stopped);
    // Still one: neither the owner's own late reset nor the second owner's reset released it
    // again.
    EXPECT_EQ(first.released.load(), 1);
}

TEST_F(VideoTest, RemovingTheRendererDropsItsCallbackAndPushFrameDeliversOne) {
    ASSERT_TRUE(addRenderer("r2", 16, 16));
    Owner owner;
    lib().set_renderer_frame_callback(&onFrame, &owner, &onRelease, "r2");
    lib().parlosim_set_manual_clock(1);
    ASSERT_TRUE(lib().parlosim_push_frame("r2"));
    lib().parlosim_advance(0);
    // At least one, not exactly one: frames may already have arrived between registering the
    // callback and switching the clock.
    EXPECT_GE(owner.frames.load(), 1);
    removeRenderer("r2");
    // No reset was called, so removing the renderer must itself release the context, and do so
    // before it returns.
    EXPECT_EQ(owner.released.load(), 1);
    // An id without a renderer is reported by the return value.
    EXPECT_FALSE(lib().parlosim_push_frame("r2"));
}

TEST_F(VideoTest, AVideoCallDecodesWhileItTalks) {
    std::string id = talkingCall("sip:100@demo.example", true);
    ASSERT_TRUE(client->pumpUntil([&] { return client->eventsOf("decodingStarted").size() >= 1; }));
    bool remote = false;
    // The first argument names the source, so events of other sources are passed over. Arguments 2
    // and 3 are width and height, as the injected 320 by 240 in the next test shows.
    for (const auto& e : client->eventsOf("decodingStarted")) {
        if (e.args[0] == id) {
            remote = true;
            EXPECT_EQ(e.args[2], 64);
            EXPECT_EQ(e.args[3], 48);
        }
    }
    EXPECT_TRUE(remote);
    EXPECT_TRUE(client->seen("startCapture"));
    EXPECT_EQ(client->callDetails(id)["IS_VIDEO_RECEIVING"], "true");
    EXPECT_EQ(client->mediaList(id)[1]["SOURCE"], "camera://Integrated camera");

    client->hangUp(id);
    ASSERT_TRUE(client->pumpUntil([&] { return ended(id); }));
    // The wait above ends with the call, not with the decoder, so the stop events must have
    // arrived by the time the call counts as ended.
    bool stopped = false;
    for (const auto& e : client->eventsOf("decodingStopped"))
        stopped = stopped || e.args[0] == id;
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(client->seen("stopCapture"));
}

TEST_F(VideoTest, InjectedDecodingReachesTheListener) {
    ASSERT_TRUE(lib().parlosim_start_decoding("camera://Integrated camera", 320, 240));
    ASSERT_TRUE(lib().parlosim_stop_decoding("camera://Integrated camera"));
    // The source was stopped one line earlier, so there is nothing left to stop and the call must
    // say so.
    EXPECT_FALSE(lib().parlosim_stop_decoding("camera://Integrated camera"));
    // Waiting for the stop, which was injected after the start, means the start event read below
    // by index 0 should be in the list as well.
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("decodingStopped"); }));
    EXPECT_EQ(client->eventsOf("decodingStarted")[0].args,
              json({"camera://Integrated camera", "", 320, 240, false}));
}

namespace {

// Keeps the last frame's pixels.
struct FrameCopy {
    // Guards the pixels and the size. The frame counter is atomic instead, so a wait can poll it
    // without taking the lock.
    std::mutex mutex;
    std::vector<uint8_t> pixels;
    int32_t width = 0, height = 0;
    std::atomic<int> frames{0};
};

uint8_t keepFrame(void* context, const uint8_t* data, int64_t, int32_t width, int32_t height) {
    auto* copy = static_cast<FrameCopy*>(context);
    std::lock_guard lock(copy->mutex);
    // Copies the whole frame, 4 bytes a pixel: 64 by 48 needs 12288 bytes. The factors are widened
    // before multiplying so the product is not formed in 32 bits.
    copy->pixels.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    copy->width = width;
    copy->height = height;
    ++copy->frames;
    return 1;
}

// The FrameCopy lives on the test's stack, so there is nothing to free on release.
void keepNothing(void*) {}

// Covers x up to but not including x + w, and likewise for y: a tile at 0 with width 32 ends at
// column 31.
struct Rect {
    int x, y, w, h;
};

} // namespace

// The conference's mixed video is laid out as its participant list says: each tile shows
// its own participant's pattern, and what no tile covers is black.
TEST_F(VideoTest, TheMixedConferenceFrameFollowsTheLayoutOfItsParticipants) {
    const std::string first = talkingCall("sip:100@demo.example", true);
    const std::string second = talkingCall("sip:101@demo.example", true);
    auto* account = lib().text("talvano");
    auto* a = lib().text(first);
    auto* b = lib().text(second);
    ASSERT_TRUE(
        lib().parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
            client->queue, account, a, account, b, 1, 1));
    lib().parlokit_std_string_release_handle(a);
    lib().parlokit_std_string_release_handle(b);
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("conferenceCreated"); }));
    const std::string confId = client->eventsOf("conferenceCreated")[0].args[1];
    // The two calls may have produced decodingStarted events of their own, so the wait looks for
    // one that carries the conference's id.
    ASSERT_TRUE(client->pumpUntil([&] {
        for (const auto& e : client->eventsOf("decodingStarted"))
            if (e.args[0] == confId)
                return true;
        return false;
    }));
    FrameCopy copy;
    lib().set_renderer_frame_callback(&keepFrame, &copy, &keepNothing, confId.c_str());

    // Returns the first three bytes of a pixel without its alpha. With a width of 64, pixel (3, 2)
    // starts at byte (2 * 64 + 3) * 4 = 524. It takes no lock itself, so the caller must hold
    // copy.mutex, and x and y must lie inside the frame.
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(copy.width) + x) * 4;
        return std::array<uint8_t, 3>{copy.pixels[at], copy.pixels[at + 1], copy.pixels[at + 2]};
    };
    const auto covered = [](const std::vector<Rect>& tiles, int x, int y) {
        for (const auto& t : tiles)
            if (x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h)
                return true;
        return false;
    };
    // The colours one tile shows, row by row.
    const auto contentOf = [&](const Rect& t) {
        std::vector<std::array<uint8_t, 3>> out;
        for (int y = t.y; y < t.y + t.h; ++y)
            for (int x = t.x; x < t.x + t.w; ++x)
                out.push_back(pixel(x, y));
        return out;
    };
    for (const uint32_t layout : {0u, 1u, 2u}) {
        SCOPED_TRACE(layout);
        auto* conf = lib().text(confId);
        lib().parlokit_bindings_CallController_setConferenceLayout__String_String_UInt(client->queue, account,
                                                                                       conf, layout);
        lib().parlokit_std_string_release_handle(conf);
        // Updates from earlier layouts stay in the list, so the wait asks for the list to grow and
        // then reads its last entry.
        const auto before = client->eventsOf("onConferenceInfosUpdated").size();
        ASSERT_TRUE(
            client->pumpUntil([&] { return client->eventsOf("onConferenceInfosUpdated").size() > before; }));
        std::vector<Rect> tiles;
        const json participants = client->eventsOf("onConferenceInfosUpdated").back().args[1];
        for (const auto& p : participants) {
            // The coordinates arrive as decimal strings, not as JSON numbers.
            const Rect r{std::stoi(p["x"].get<std::string>()), std::stoi(p["y"].get<std::string>()),
                         std::stoi(p["w"].get<std::string>()), std::stoi(p["h"].get<std::string>())};
            // A participant without area shows nothing. Two such tiles would both have empty
            // content and fail the comparison of equal-sized tiles below.
            if (r.w > 0 && r.h > 0)
                tiles.push_back(r);
        }
        ASSERT_FALSE(tiles.empty()) << participants.dump();
        ASSERT_TRUE(lib().parlosim_push_frame(confId.c_str()));
        // Read after the push, so if the pushed frame is already in, the wait goes on to the next
        // one.
        const int seen = copy.frames;
        ASSERT_TRUE(client->pumpUntil([&] { return copy.frames > seen; }, 10));
        // Held until the end of this round so that no new frame replaces the pixels halfway
        // through the comparison. It is released before the next round pumps again, which lets
        // keepFrame continue.
        std::lock_guard lock(copy.mutex);
        ASSERT_EQ(copy.width, 64);
        ASSERT_EQ(copy.height, 48);
        int uncovered = 0;
        for (int y = 0; y < copy.height; ++y) {
            for (int x = 0; x < copy.width; ++x) {
                if (!covered(tiles, x, y)) {
                    ++uncovered;
                    EXPECT_EQ(pixel(x, y), (std::array<uint8_t, 3>{0, 0, 0})) << x << "," << y;
                }
            }
        }
        if (layout == 1) {
            EXPECT_GT(uncovered, 0) << "the small tiles leave the rest of their strip";
        }
        // Tiles of the same size show different patterns: each is its own participant's.
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            for (std::size_t j = i + 1; j < tiles.size(); ++j) {
                // Tiles of different size are skipped: their contents differ in length and would
                // compare unequal whatever they show.
                if (tiles[i].w == tiles[j].w && tiles[i].h == tiles[j].h) {
                    EXPECT_NE(contentOf(tiles[i]), contentOf(tiles[j])) << i << " and " << j;
                }
            }
        }
    }
    // The context is a local variable, so the callback is dropped before the test leaves this
    // scope.
    lib().reset_renderer_frame_callback(confId.c_str(), &copy);
    // Every layout call in the loop uses this handle, so it can only be released after the last of
    // them.
    lib().parlokit_std_string_release_handle(account);
    for (const auto& id : {first, second})
        client->hangUp(id);
    ASSERT_TRUE(client->pumpUntil([&] { return ended(first) && ended(second); }));
}
