// Sharing the screen in a video call between two SIP engines through Kamailio: the peer program shares
// the screen of an X server (Xvfb) started by the test, on which the test has drawn four coloured
// quarters; this process receives the call's frames and reads their pixels.
#include "far_ends.h"
#include "sip_peer.h"
#include "sip_session.h"
#include "video_frames.h"
#include "x_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>

namespace parlotest {

namespace {

const std::string camera = "TestPattern: Moving bars";
// Half the screen in both directions and so of the same shape: the scaled screen fills the frame,
// and a relative position means the same spot in both. captureSize repeats these numbers and has
// to change with them.
constexpr int width = 320, height = 240;
const std::string captureSize = "320x240";
// Given to both engines, so that both have the test pattern as their camera.
const std::string videoYaml = "sip:\n  port: 0\n  audioFiles: true\n  videoTestPattern: true\n";
constexpr int screenWidth = 640, screenHeight = 480;
// Size and offset of the shared area; it repeats screenWidth and screenHeight and has to change
// with them.
const std::string wholeScreen = "display://main 640x480 +0x0";

struct Rgb {
    int r, g, b;
};
// The screen's quarters: top left, top right, bottom left, bottom right.
const std::array<Rgb, 4> quarters = {Rgb{230, 30, 30}, Rgb{30, 200, 30}, Rgb{30, 30, 230}, Rgb{240, 240, 240}};

// True when all three channels lie within the tolerance: a wanted 230 accepts 182 and above, a
// wanted 30 accepts up to 78. Any two of the quarters' colours differ by at least 200 in some
// channel, more than twice the tolerance, so no pixel is near two of them.
bool near(const std::array<int, 3>& seen, const Rgb& wanted) {
    // the picture went through a lossy codec and 4:2:0 chroma
    constexpr int tolerance = 48;
    return std::abs(seen[0] - wanted.r) <= tolerance && std::abs(seen[1] - wanted.g) <= tolerance &&
           std::abs(seen[2] - wanted.b) <= tolerance;
}

class SipSharingTest : public SipSession {
protected:
    void SetUp() override {
        SipSession::SetUp();
        // A failed assertion in the base's SetUp() leaves only that function, so it has to be
        // asked for here.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(screen.start(folder + "/xvfb.log")) << "Xvfb did not start (scripts/setup installs it)";
        std::string error;
        ASSERT_TRUE(paintQuarters(screen.display, screenWidth, screenHeight, quarters, error)) << error;
        // the peer, and only the peer, runs on that screen
        const char* previous = std::getenv("DISPLAY");
        // Remembered for TearDown(), since the variable belongs to the whole test process and
        // later tests may need it. The value is copied because setenv() may invalidate the pointer
        // from getenv().
        hadDisplay = previous != nullptr;
        if (previous)
            oldDisplay = previous;
        // A process gets its environment when it starts, so the variable has to be set just around
        // the peer's start. It is gone again before startEngine(), and before the assertion that
        // could leave this function.
        setenv("DISPLAY", screen.display.c_str(), 1);
        bool started = peer.start(folder + "/peer.log", videoYaml);
        unsetenv("DISPLAY");
        ASSERT_TRUE(started) << peer.lastError() << peer.log();
        // Both cameras get the same size before any call, so the frames' size can be checked
        // against width and height.
        ASSERT_TRUE(peer.applyCameraSize(camera, captureSize)) << peer.lastError();
        ASSERT_TRUE(peer.signIn("bob", "talvano.test", "bob-Secret-2", "sip:127.0.0.1:" + std::to_string(registrar.port)))
            << peer.lastError() << peer.log();
        startEngine(videoYaml);
        if (HasFatalFailure())
            return;
        // Needs the client that startEngine() has just made, hence not earlier.
        applySize();
        ASSERT_TRUE(signIn("alice", "alice-Secret-1"));
    }
    // Also runs after a SetUp() that stopped halfway, when client may be null. The renderers are
    // released while their engine still exists, the peer stops before the screen it may be
    // reading, and the base comes last because it deletes the folder with the logs.
    void TearDown() override {
        if (client)
            releaseRenderers(*client, sinks);
        client.reset();
        peer.stop();
        screen.stop();
        // False as well when SetUp() ended before it touched the variable, which then needs no
        // restoring.
        if (hadDisplay)
            setenv("DISPLAY", oldDisplay.c_str(), 1);
        SipSession::TearDown();
    }

    void applySize() { applyCameraSize(camera, captureSize); }

    // Pumps our engine; every renderer that starts decoding gets a frame callback, as a view's would.
    bool pumpFrames(const std::function<bool()>& done, int timeoutMs = 20000) {
        // New renderers are taken before done() is asked, so a condition may look into sinks for a
        // call whose video has only just begun.
        return pump(
            [&] {
                takeNewRenderers(*client, sinks);
                return done();
            },
            timeoutMs);
    }

    // A call from us to the peer (after `before` others), answered with the media offered; the peer's id of it.
    std::string callPeer(const std::string& id, std::size_t before = 0) {
        // The peer's events cover all its calls so far, so the new one is at index before: with
        // one earlier call the size has to exceed 1 and at(1) is taken. An empty result means that
        // a step timed out or the peer did not accept.
        if (!pumpFrames([&] { return peer.eventsOf("incomingCallWithMedia").size() > before; }))
            return {};
        std::string peerCall = peer.eventsOf("incomingCallWithMedia").at(before).args[1];
        // The answer is JSON and null when the request failed; null differs from true, so that
        // case ends here too.
        if (peer.request({{"cmd", "accept"}, {"call", peerCall}}) != true)
            return {};
        // Waits for a first frame as well, so after a non-empty result the caller may dereference
        // sinks[id]. count() is asked first because sinks[id] would itself create an empty entry.
        if (!pumpFrames([&] { return callReached(id, "CURRENT") && sinks.count(id) && sinks[id]->count() > 0; }))
            return {};
        return peerCall;
    }

    bool showsQuarters(Frames& f) {
        // Samples the middle of each quarter, well away from the borders that scaling and the
        // codec blur.
        return near(f.colourAt(0.25, 0.25), quarters[0]) && near(f.colourAt(0.75, 0.25), quarters[1]) &&
               near(f.colourAt(0.25, 0.75), quarters[2]) && near(f.colourAt(0.75, 0.75), quarters[3]);
    }
    // The moving bars run from top to bottom: a column has one colour.
    bool showsBars(Frames& f) {
        // Compares two heights in five columns. The shared screen already fails at 0.1: red
        // (230,30,30) above and blue (30,30,230) below differ by 200, far over the 40 allowed for
        // the codec.
        for (double x : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            auto top = f.colourAt(x, 0.2), bottom = f.colourAt(x, 0.8);
            // A negative channel stands for no colour to read, so a missing picture does not pass
            // for bars.
            if (top[0] < 0)
                return false;
            for (int i = 0; i < 3; ++i) {
                if (std::abs(top[static_cast<std::size_t>(i)] - bottom[static_cast<std::size_t>(i)]) > 40)
                    return false;
            }
        }
        return !showsQuarters(f);
    }
    // The four points of showsQuarters(), in the same order, for the text of a failure.
    std::string colours(Frames& f) {
        std::string out;
        for (auto [x, y] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
            auto c = f.colourAt(x, y);
            out += " (" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
        }
        return out;
    }

    XServer screen{screenWidth, screenHeight};
    SipPeer peer;
    FrameSinks sinks;
    bool hadDisplay = false;
    std::string oldDisplay;
};

TEST_F(SipSharingTest, TheSharedScreenReachesTheFarEndAtItsBoundedRateAndTheCameraComesBack) {
    std::string id = client->place("sip:bob@talvano.test", true);
    std::string peerCall = callPeer(id);
    ASSERT_FALSE(peerCall.empty()) << peer.lastError() << peer.log();
    // The reference serves for the whole test: switching the input stays within the call, so
    // screen and camera arrive at the same sink.
    Frames& frames = *sinks[id];
    // Bars first, so that the quarters seen later can only come from the switch.
    ASSERT_TRUE(pumpFrames([&] { return showsBars(frames); })) << "before sharing:" << colours(frames);

    ASSERT_EQ(peer.request({{"cmd", "switchInput"}, {"call", peerCall}, {"resource", wholeScreen}}), true)
        << peer.lastError() << peer.log();
    ASSERT_TRUE(pumpFrames([&] { return showsQuarters(frames); })) << "while sharing:" << colours(frames) << peer.log();
    auto details = peer.request({{"cmd", "details"}, {"call", peerCall}});
    EXPECT_EQ(details["VIDEO_SOURCE"], wholeScreen) << details.dump();
    EXPECT_EQ(details["DESKTOP_SHARING"], "local") << details.dump();
    EXPECT_EQ(details["VIDEO_MUTED"], "false") << details.dump();
    // the screen is sent at its own bounded rate, the size stays the call's
    std::size_t from = frames.count();
    // Counting starts after the quarters have shown, so no camera frames enter the average. At the
    // highest rate allowed, 12 a second, 25 frames take about two seconds.
    ASSERT_TRUE(pumpFrames([&] { return frames.count() >= from + 25; }, 30000)) << frames.count();
    EXPECT_LE(frames.rateSince(from), 12.0);
    // The screen is 640x480, so these sizes show that it was scaled down to the size the call
    // already had.
    EXPECT_EQ(frames.width, width);
    EXPECT_EQ(frames.height, height);
    EXPECT_TRUE(showsQuarters(frames)) << colours(frames);

    ASSERT_EQ(peer.request({{"cmd", "switchInput"}, {"call", peerCall}, {"resource", "camera://" + camera}}), true)
        << peer.lastError();
    ASSERT_TRUE(pumpFrames([&] { return showsBars(frames); })) << "after sharing:" << colours(frames);
    details = peer.request({{"cmd", "details"}, {"call", peerCall}});
    EXPECT_EQ(details["VIDEO_SOURCE"], "camera://" + camera) << details.dump();
    EXPECT_EQ(details["DESKTOP_SHARING"], "none") << details.dump();
    // the camera's own rate again
    from = frames.count();
    // The bound below lies above the 12 allowed for the screen, so a source still held to the
    // screen's rate cannot pass as the camera.
    ASSERT_TRUE(pumpFrames([&] { return frames.count() >= from + 45; }, 30000)) << frames.count();
    EXPECT_GT(frames.rateSince(from), 14.0);

    EXPECT_TRUE(callReached(id, "CURRENT"));
    // callReached() searches the whole history, so this shows that the call never ended during the
    // two switches.
    EXPECT_FALSE(callReached(id, "OVER"));
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pumpFrames([&] { return callReached(id, "OVER"); }));
}

TEST_F(SipSharingTest, AnAudioCallSharingTheScreenGetsVideoAndTheNextCallSendsTheCamera) {
    // An audio call, so callPeer() is of no use here: it waits for a frame, and there is none
    // before the sharing starts.
    std::string id = client->place("sip:bob@talvano.test", false);
    ASSERT_TRUE(pumpFrames([&] { return !peer.eventsOf("incomingCallWithMedia").empty(); })) << peer.log();
    std::string peerCall = peer.eventsOf("incomingCallWithMedia").front().args[1];
    ASSERT_EQ(peer.request({{"cmd", "accept"}, {"call", peerCall}}), true) << peer.lastError();
    ASSERT_TRUE(pumpFrames([&] { return callReached(id, "CURRENT"); }));
    EXPECT_EQ(client->callDetails(id)["AUDIO_ONLY"], "true");

    ASSERT_EQ(peer.request({{"cmd", "switchInput"}, {"call", peerCall}, {"resource", wholeScreen}}), true)
        << peer.lastError() << peer.log();
    // The sink appears only once the switch has brought video into the call, so its presence is
    // checked before it is dereferenced.
    ASSERT_TRUE(pumpFrames([&] { return sinks.count(id) && showsQuarters(*sinks[id]); }))
        << (sinks.count(id) ? colours(*sinks[id]) : " no frames") << peer.log();
    EXPECT_EQ(client->callDetails(id)["AUDIO_ONLY"], "false");
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pumpFrames([&] { return callReached(id, "OVER"); }));
    // The peer has to have finished this call too before the next one, which is to show that
    // nothing of the sharing is left.
    ASSERT_TRUE(peer.waitForState(peerCall, "OVER"));

    // the sharing ended with its call
    std::string next = client->place("sip:bob@talvano.test", true);
    // The peer's events still hold the first call, hence 1: the second incoming call is the one to
    // answer.
    std::string nextOnPeer = callPeer(next, 1);
    ASSERT_FALSE(nextOnPeer.empty()) << peer.lastError() << peer.log();
    ASSERT_TRUE(pumpFrames([&] { return showsBars(*sinks[next]); })) << colours(*sinks[next]);
    auto details = peer.request({{"cmd", "details"}, {"call", nextOnPeer}});
    EXPECT_EQ(details["DESKTOP_SHARING"], "none") << details.dump();
    EXPECT_EQ(details["VIDEO_SOURCE"], "camera://" + camera) << details.dump();
    EXPECT_TRUE(client->hangUp(next));
    ASSERT_TRUE(pumpFrames([&] { return callReached(next, "OVER"); }));
}

TEST_F(SipSharingTest, WhatCannotBeSharedIsRefusedAndTheCameraGoesOn) {
    std::string id = client->place("sip:bob@talvano.test", true);
    std::string peerCall = callPeer(id);
    ASSERT_FALSE(peerCall.empty()) << peer.lastError() << peer.log();
    Frames& frames = *sinks[id];
    // Each departs from the form of wholeScreen in one way: no offset, another display name, an
    // empty area, text after the offset, and a width far beyond the screen.
    for (const std::string resource : {"display://main 640x480", "display://other 640x480 +0x0",
                                       "display://main 0x0 +0x0", "display://main 640x480 +0x0 more",
                                       "display://main 99999999x480 +0x0"}) {
        // The answer has to be false itself: null, which request() gives on an error or a
        // time-out, is not equal to it and fails the check.
        EXPECT_EQ(peer.request({{"cmd", "switchInput"}, {"call", peerCall}, {"resource", resource}}), false)
            << resource;
    }
    auto details = peer.request({{"cmd", "details"}, {"call", peerCall}});
    EXPECT_EQ(details["DESKTOP_SHARING"], "none") << details.dump();
    EXPECT_EQ(details["VIDEO_SOURCE"], "camera://" + camera) << details.dump();
    std::size_t from = frames.count();
    // Counted from after the refusals, so the bars are seen in newly sent frames and not in an old
    // picture.
    ASSERT_TRUE(pumpFrames([&] { return frames.count() >= from + 20 && showsBars(frames); })) << colours(frames);

    // this process has no X display: sharing fails
    auto* account = client->lib.text("talvano");
    auto* call = client->lib.text(id);
    auto* resource = client->lib.text(wholeScreen);
    // The resource is the one the peer shares successfully in the other tests, so its form cannot
    // be the cause; SetUp() removed DISPLAY before this engine started.
    EXPECT_EQ(client->lib.parlokit_bindings_CallController_switchInput__String_String_String(client->queue, account,
                                                                                             call, resource),
              0);
    client->lib.parlokit_std_string_release_handle(account);
    client->lib.parlokit_std_string_release_handle(call);
    client->lib.parlokit_std_string_release_handle(resource);
    // The failed attempt must leave no trace in the call's details, and the call still has to end
    // normally.
    EXPECT_EQ(client->callDetails(id)["DESKTOP_SHARING"], "none");
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pumpFrames([&] { return callReached(id, "OVER"); }));
}

} // namespace

} // namespace parlotest
