#include "parlo_test_support.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace parlotest;
using json = nlohmann::json;

namespace {
ParloLibrary& lib() {
    return ParloLibrary::get();
}

// Stands for a texture of the video-texture plug-in.
struct Owner {
    std::atomic<int> frames{0};
    std::atomic<int> released{0};
    std::atomic<bool> wrongThread{false};
    std::atomic<bool> badPixels{false};
    std::thread::id testThread = std::this_thread::get_id();
    std::mutex mutex;
    int64_t lastTimestamp = -1;
    int32_t width = 0, height = 0;
};

uint8_t onFrame(void* context, const uint8_t* data, int64_t timestamp, int32_t width, int32_t height) {
    auto* owner = static_cast<Owner*>(context);
    if (!data)
        return 0;
    if (std::this_thread::get_id() == owner->testThread)
        owner->wrongThread = true;
    std::lock_guard lock(owner->mutex);
    // every pixel is opaque BGRA and the pattern moves on
    for (int32_t i = 0; i < width * height; ++i) {
        if (data[i * 4 + 3] != 255)
            owner->badPixels = true;
    }
    if (timestamp <= owner->lastTimestamp)
        owner->badPixels = true;
    owner->lastTimestamp = timestamp;
    owner->width = width;
    owner->height = height;
    ++owner->frames;
    return 1;
}

void onRelease(void* context) {
    ++static_cast<Owner*>(context)->released;
}

} // namespace

class VideoTest : public SessionTest {
protected:
    bool addRenderer(const std::string& id, uint32_t w, uint32_t h) {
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
    EXPECT_FALSE(addRenderer("r1", 32, 24));
    auto* id = lib().text("r1");
    auto* conf = lib().parlokit_bindings_Client_getRendererConf__String(client->client, client->queue, id);
    EXPECT_EQ(lib().parlokit_bindings_RendererConfiguration_get_field_width(conf), 32);
    EXPECT_EQ(lib().parlokit_bindings_RendererConfiguration_get_field_height(conf), 24);
    EXPECT_EQ(lib().parlokit_bindings_RendererConfiguration_get_field_fps(conf), 10);
    lib().parlokit_bindings_RendererConfiguration_release_handle(conf);
    lib().parlokit_std_string_release_handle(id);

    Owner first, second;
    lib().set_renderer_frame_callback(&onFrame, &first, &onRelease, "r1");
    lib().parlosim_advance(1000); // one second at 10 frames per second
    EXPECT_EQ(first.frames.load(), 10);
    EXPECT_FALSE(first.wrongThread);
    EXPECT_FALSE(first.badPixels);
    EXPECT_EQ(first.width, 32);
    EXPECT_EQ(first.height, 24);

    // a newer owner replaces the callback; the old one is given back once
    lib().set_renderer_frame_callback(&onFrame, &second, &onRelease, "r1");
    EXPECT_EQ(first.released.load(), 1);
    int before = first.frames;
    lib().reset_renderer_frame_callback("r1", &first); // the old owner's reset must not drop the new callback
    client->pumpFor(500);
    EXPECT_EQ(first.frames.load(), before);
    EXPECT_GE(second.frames.load(), 2);
    EXPECT_EQ(second.released.load(), 0);

    lib().reset_renderer_frame_callback("r1", &second);
    EXPECT_EQ(second.released.load(), 1);
    int stopped = second.frames;
    client->pumpFor(500);
    EXPECT_EQ(second.frames.load(), stopped);
    EXPECT_EQ(first.released.load(), 1);
}

TEST_F(VideoTest, RemovingTheRendererDropsItsCallbackAndPushFrameDeliversOne) {
    ASSERT_TRUE(addRenderer("r2", 16, 16));
    Owner owner;
    lib().set_renderer_frame_callback(&onFrame, &owner, &onRelease, "r2");
    lib().parlosim_set_manual_clock(1);
    ASSERT_TRUE(lib().parlosim_push_frame("r2"));
    lib().parlosim_advance(0);
    EXPECT_GE(owner.frames.load(), 1);
    removeRenderer("r2");
    EXPECT_EQ(owner.released.load(), 1);
    EXPECT_FALSE(lib().parlosim_push_frame("r2"));
}

TEST_F(VideoTest, AVideoCallDecodesWhileItTalks) {
    std::string id = talkingCall("sip:100@demo.example", true);
    ASSERT_TRUE(client->pumpUntil([&] { return client->eventsOf("decodingStarted").size() >= 1; }));
    bool remote = false;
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
    bool stopped = false;
    for (const auto& e : client->eventsOf("decodingStopped"))
        stopped = stopped || e.args[0] == id;
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(client->seen("stopCapture"));
}

TEST_F(VideoTest, InjectedDecodingReachesTheListener) {
    ASSERT_TRUE(lib().parlosim_start_decoding("camera://Integrated camera", 320, 240));
    ASSERT_TRUE(lib().parlosim_stop_decoding("camera://Integrated camera"));
    EXPECT_FALSE(lib().parlosim_stop_decoding("camera://Integrated camera"));
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("decodingStopped"); }));
    EXPECT_EQ(client->eventsOf("decodingStarted")[0].args,
              json({"camera://Integrated camera", "", 320, 240, false}));
}
