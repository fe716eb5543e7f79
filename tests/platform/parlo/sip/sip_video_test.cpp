// Video calls between two SIP engines through Kamailio: this process and the peer program, both on the
// moving test pattern, all on 127.0.0.1 and started by the tests.
#include "sip_peer.h"
#include "sip_session.h"
#include "video_frames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace parlotest {

namespace {

// Runs two engines against each other and checks what both sides report and which pictures arrive.
// The fixture brings the peer up, sets its capture size and signs it in as bob, then starts the
// engine here and signs that in as alice, so a test can place its call at once. Waiting goes
// through pump, which gives new renderers a sink while the engine's callbacks run, so frames
// gather while a condition is awaited. The tests then compare recorded events, call details and
// media lists with the sizes, rates and pixels the sinks hold.
const std::string camera = "TestPattern: Moving bars";
// Small enough for two engines encoding and decoding while the rest of the suite runs beside them.
constexpr int width = 320, height = 240;
// The same size as width and height, in the text form the camera settings use; change them
// together, as the tests compare decoded sizes with the numbers.
const std::string captureSize = "320x240";
const std::string videoYaml = sipYaml("  videoTestPattern: true\n");

// gtest builds a new fixture for each test, so the peer, the sinks and the count of answered calls
// start afresh.
class SipVideoTest : public SipSession {
protected:
    // The peer is signed in before the engine here starts, so bob can be reached when a test
    // places its call. Both cameras get their size before there is a call, since the tests expect
    // that size from the first decodingStarted on.
    void SetUp() override {
        SipSession::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failure in the base SetUp
        // has to be looked for here; the same goes for startEngine below.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(peer.start(folder + "/peer.log", videoYaml)) << peer.lastError() << peer.log();
        auto cameras = peer.request({{"cmd", "cameras"}});
        // The test pattern must be the peer's one and only device; with another camera listed the
        // pictures would not be known beforehand.
        ASSERT_EQ(cameras, nlohmann::json::array({camera})) << peer.lastError();
        ASSERT_TRUE(peer.applyCameraSize(camera, captureSize)) << peer.lastError();
        auto peerCamera = peer.request({{"cmd", "cameraSettings"}, {"device", camera}});
        ASSERT_TRUE(peerCamera.is_object()) << peer.lastError();
        // Read back from the peer, so a size that was not taken up fails here and not later as a
        // wrong picture size.
        ASSERT_EQ(peerCamera["size"], captureSize);
        ASSERT_TRUE(peer.signIn("bob", "talvano.test", bobPassword, route())) << peer.lastError() << peer.log();
        startEngine(videoYaml);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(signIn("alice", alicePassword)) << registrar.process.log();
        applySize(captureSize);
    }
    // The order matters: the callbacks are taken off through the client's library while the client
    // still exists, and the sinks they write to outlive both as members of the fixture. The null
    // check covers a SetUp that stopped before there was a client.
    void TearDown() override {
        if (client)
            releaseRenderers(*client, sinks);
        client.reset();
        peer.stop();
        SipSession::TearDown();
    }

    void applySize(const std::string& size) { applyCameraSize(camera, size); }

    // Runs the engine's callbacks until done() holds; the frame callbacks set for new renderers go in here,
    // as the texture plug-in sets them when a view shows the renderer.
    bool pump(const std::function<bool()>& done, int timeoutMs = 15000) {
        return SipSession::pump(
            [&] {
                // Sinks are attached before done() is asked, so a condition on sinks.count() can
                // hold in the same round in which the renderer showed up.
                takeNewRenderers(*client, sinks);
                return done();
            },
            timeoutMs);
    }

    // The peer's events of `slot` for its call's renderer (not the camera's preview).
    std::vector<SipPeer::Event> peerCallEvents(const std::string& slot) const {
        std::vector<SipPeer::Event> out;
        for (auto& e : peer.eventsOf(slot)) {
            // rfind with position 0 tests for a prefix. Events without a text as first argument
            // are dropped too, so callers may rely on args[0] being the renderer's id.
            if (!e.args.empty() && e.args[0].is_string() && e.args[0].get<std::string>().rfind("camera://", 0) != 0)
                out.push_back(std::move(e));
        }
        return out;
    }
    // Our engine keeps running while we wait for the peer.
    bool waitPeerStops(std::size_t count, int timeoutMs = 10000) {
        // count is a total since the peer started, not a number of new stops: take the size
        // beforehand and pass it plus one.
        return pump([&] { return peerCallEvents("decodingStopped").size() >= count; }, timeoutMs);
    }
    // The peer answers the call that reaches it with the media offered.
    void answerOnPeer() {
        // Calls are answered in the order they came in. For the first one answered is 0, so the
        // wait ends at one event and event 0 is taken; a second use waits for two and takes event
        // 1.
        std::size_t answered = peerAnswered;
        ASSERT_TRUE(pump([&] { return peer.eventsOf("incomingCallWithMedia").size() > answered; })) << peer.log();
        auto incoming = peer.eventsOf("incomingCallWithMedia")[answered];
        ++peerAnswered;
        ASSERT_EQ(peer.request({{"cmd", "accept"}, {"call", incoming.args[1]}}), true) << peer.lastError();
    }
    // The peer's call renderer got at least `fps` frames a second over one of its reports after the first `after`.
    bool peerReceives(double fps, std::size_t after, int timeoutMs = 15000) {
        return pump(
            [&] {
                // The reports are fetched anew in each round, and the index keeps its meaning
                // because new ones are added at the end.
                auto reports = peerCallEvents("frameRate");
                for (std::size_t i = after; i < reports.size(); ++i) {
                    const auto& a = reports[i].args;
                    // args[1] is a number of frames and args[2] the milliseconds they took: 30
                    // frames in 2000 ms make 30 * 1000 / 2000 = 15 a second, just enough for fps
                    // 15. A report over no time is passed over before the division.
                    if (a[2].get<double>() > 0 && a[1].get<double>() * 1000 / a[2].get<double>() >= fps)
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // Searches the whole record of the slot, so an event from earlier in the test matches as well.
    bool seenWith(const std::string& slot, const std::function<bool(const nlohmann::json&)>& match) const {
        for (const auto& e : client->eventsOf(slot)) {
            if (match(e.args))
                return true;
        }
        return false;
    }
    // Counts the slot's events whose first argument is `first`, a call or renderer id. The slot's
    // events must have at least one argument.
    std::size_t count(const std::string& slot, const std::string& first) const {
        std::size_t n = 0;
        for (const auto& e : client->eventsOf(slot))
            n += e.args[0] == first ? 1 : 0;
        return n;
    }

    // The list holds the audio first and the video at index 1, which exists only when video is
    // asked for; without video, muted has no effect.
    bool requestMediaChange(const std::string& id, bool video, bool muted) {
        auto media = audioMedia(video);
        if (video)
            media[1]["MUTED"] = muted ? "true" : "false";
        return SipSession::requestMediaChange(id, media);
    }
    // The two text handles belong to this method and are given back after the call into the
    // library.
    void attachLocalVideo(const std::string& id, bool attach) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* call = lib.text(id);
        lib.parlokit_bindings_CallController_attachLocalVideo__String_String_Boolean(client->queue, account, call,
                                                                                     attach ? 1 : 0);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(call);
    }

    // Frames keep reaching the renderer at `fps` or more, with the size decodingStarted gave.
    void expectMovingFrames(const std::string& renderer, int w, int h, double fps = 15) {
        ASSERT_TRUE(pump([&] { return sinks.count(renderer) > 0; })) << renderer << " never decoded";
        // The map holds pointers, so this reference stays good while pump adds sinks for other
        // renderers.
        Frames& frames = *sinks[renderer];
        // after the first pictures (the key frame and the encoder's start), over 45 frames
        std::size_t start = frames.count() + 10;
        ASSERT_TRUE(pump([&] { return frames.count() >= start + 45; })) << renderer << " frames: " << frames.count();
        // With 3 frames at the start, start is 13 and the wait ends at 58. rateSince then divides
        // the 44 gaps between arrivals 13 and 57 by their time: 2.2 seconds would give 20 a
        // second.
        EXPECT_GE(frames.rateSince(start), fps) << renderer;
        EXPECT_EQ(frames.width, w);
        EXPECT_EQ(frames.height, h);
        // picture() returns a copy made under the lock, so frames arriving during the next wait
        // leave it unchanged.
        auto first = frames.picture();
        ASSERT_TRUE(pump([&] { return frames.count() >= start + 55; }));
        auto later = frames.picture();
        // Four bytes a pixel, 320 * 240 * 4 = 307200 here. This has to be a fatal check because
        // the lines below index into the picture: byte w * 2 is the pixel in the middle of the top
        // row, 640 / 4 = 160.
        ASSERT_EQ(first.size(), static_cast<std::size_t>(w) * h * 4);
        EXPECT_NE(first, later) << "the picture moves";
        // colour bars: more than one colour across a row, opaque
        EXPECT_NE(std::vector<uint8_t>(first.begin(), first.begin() + 4),
                  std::vector<uint8_t>(first.begin() + w * 2, first.begin() + w * 2 + 4));
        EXPECT_EQ(first[3], 255);
    }

    SipPeer peer;
    // Index of the next incomingCallWithMedia event to answer; answerOnPeer moves it on.
    std::size_t peerAnswered = 0;
    // Each Frames is the context of a callback in the engine, so entries must stay until
    // releaseRenderers has run.
    FrameSinks sinks;
};

TEST_F(SipVideoTest, TheTestPatternIsTheCameraAndItsSettingsAreKept) {
    auto& lib = client->lib;
    EXPECT_EQ(client->stringList(lib.parlokit_bindings_VideoController_getDeviceList(client->queue)),
              std::vector<std::string>{camera});
    EXPECT_EQ(lib.takeText(lib.parlokit_bindings_VideoController_getDefaultDevice(client->queue)), camera);
    auto* device = lib.text(camera);
    auto settings = client->stringMap(lib.parlokit_bindings_VideoController_getSettings__String(client->queue, device));
    EXPECT_EQ(settings["name"], camera);
    EXPECT_EQ(settings["size"], captureSize);
    // The map read is changed in one entry and sent back whole, so the other settings go back with
    // the values they had.
    settings["size"] = "640x480";
    auto* native = client->toNative(settings);
    lib.parlokit_bindings_VideoController_applySettings__String_MapOf_String_to_String(client->queue, device, native);
    lib.parlokit_bindings_MapOf_String_to_String_release_handle(native);
    EXPECT_EQ(client->stringMap(lib.parlokit_bindings_VideoController_getSettings__String(client->queue, device))["size"],
              "640x480");
    lib.parlokit_std_string_release_handle(device);
}

TEST_F(SipVideoTest, AVideoCallShowsEachSidesMovingPictureAtTheNegotiatedSize) {
    std::string id = client->place("sip:bob@talvano.test", true);
    ASSERT_FALSE(id.empty());
    answerOnPeer();
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); })) << peer.log();
    ASSERT_TRUE(pump([&] { return count("decodingStarted", id) > 0; })) << peer.log();
    auto started = client->eventsOf("decodingStarted");
    // The wait above guarantees a match, which is why the iterator is used unchecked. The search
    // is by id because the camera's preview reports decodingStarted too.
    auto it = std::find_if(started.begin(), started.end(), [&](const Event& e) { return e.args[0] == id; });
    EXPECT_EQ((*it).args[2], width);
    EXPECT_EQ((*it).args[3], height);
    expectMovingFrames(id, width, height);

    // the camera's preview is a renderer of its own, started with the capture
    EXPECT_TRUE(seenWith("startCapture", [](const auto& a) { return a[0] == camera; }));
    ASSERT_TRUE(pump([&] { return count("decodingStarted", "camera://" + camera) > 0; }));
    expectMovingFrames("camera://" + camera, width, height);

    auto details = client->callDetails(id);
    EXPECT_EQ(details["AUDIO_ONLY"], "false");
    EXPECT_EQ(details["VIDEO_MUTED"], "false");
    EXPECT_EQ(details["IS_VIDEO_RECEIVING"], "true");
    EXPECT_EQ(details["VIDEO_SOURCE"], "camera://" + camera);
    auto media = client->mediaList(id);
    // Fatal, since media[1] is read next.
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[1]["MEDIA_TYPE"], "MEDIA_TYPE_VIDEO");
    EXPECT_EQ(media[1]["ENABLED"], "true");

    // So far the far end's picture was checked here; now the other direction, from what the peer
    // reports about its own call renderer.
    EXPECT_TRUE(peerReceives(15, 0)) << peer.log();
    auto peerStarted = peerCallEvents("decodingStarted");
    ASSERT_FALSE(peerStarted.empty());
    EXPECT_EQ(peerStarted[0].args[2], width);
    EXPECT_EQ(peerStarted[0].args[3], height);
    auto peerRates = peerCallEvents("frameRate");
    ASSERT_FALSE(peerRates.empty());
    EXPECT_EQ(peerRates.back().args[3], width);
    EXPECT_EQ(peerRates.back().args[4], height);

    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pump([&] { return count("decodingStopped", id) > 0 && callReached(id, "OVER"); }));
    ASSERT_TRUE(pump([&] { return seenWith("stopCapture", [](const auto& a) { return a[0] == camera; }); }));
}

TEST_F(SipVideoTest, TheCameraGoesOffAndOnAgainDuringACall) {
    struct Case {
        const char* name;
        bool byMediaChange; // else by attachLocalVideo
    } cases[] = {{"media change", true}, {"local video", false}};
    std::string id = client->place("sip:bob@talvano.test", true);
    answerOnPeer();
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT") && count("decodingStarted", id) > 0; })) << peer.log();
    // The picture must be flowing to the peer before the camera goes off, or the stop awaited in
    // the loop could not come.
    ASSERT_TRUE(peerReceives(15, 0)) << peer.log();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts are taken before the change, so the waits below are for events this round
        // causes and not for those of the round before.
        std::size_t muted = client->eventsOf("videoMuted").size();
        std::size_t stops = peerCallEvents("decodingStopped").size();
        if (c.byMediaChange)
            EXPECT_TRUE(requestMediaChange(id, true, true));
        else
            attachLocalVideo(id, false);
        ASSERT_TRUE(pump([&] { return client->eventsOf("videoMuted").size() > muted; }));
        EXPECT_EQ(client->eventsOf("videoMuted").back().args, nlohmann::json::array({id, true}));
        EXPECT_EQ(client->callDetails(id)["VIDEO_MUTED"], "true");
        ASSERT_TRUE(waitPeerStops(stops + 1)) << peer.log();
        ASSERT_TRUE(pump([&] { return seenWith("stopCapture", [](const auto& a) { return a[0] == camera; }); }));
        // we still see the far end
        expectMovingFrames(id, width, height);

        // Reports up to here date from before the camera came back; peerReceives skips them, so
        // earlier frame rates cannot pass for the returned picture.
        std::size_t reports = peerCallEvents("frameRate").size();
        if (c.byMediaChange)
            EXPECT_TRUE(requestMediaChange(id, true, false));
        else
            attachLocalVideo(id, true);
        // Each round adds two videoMuted events: from 0 it goes to 1 with the camera off and to 2
        // with it on, and the next round starts from 2.
        ASSERT_TRUE(pump([&] { return client->eventsOf("videoMuted").size() > muted + 1; }));
        EXPECT_EQ(client->eventsOf("videoMuted").back().args, nlohmann::json::array({id, false}));
        EXPECT_EQ(client->callDetails(id)["VIDEO_MUTED"], "false");
        EXPECT_TRUE(peerReceives(15, reports)) << peer.log();
    }
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
}

TEST_F(SipVideoTest, AnAudioCallIsUpgradedToVideoAndBack) {
    std::string id = client->place("sip:bob@talvano.test", false);
    answerOnPeer();
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); })) << peer.log();
    EXPECT_EQ(client->mediaList(id).size(), 1u);
    EXPECT_EQ(client->callDetails(id)["AUDIO_ONLY"], "true");

    EXPECT_TRUE(requestMediaChange(id, true, false));
    ASSERT_TRUE(pump([&] { return count("mediaNegotiationStatus", id) > 0; }));
    auto status = client->eventsOf("mediaNegotiationStatus").back().args;
    EXPECT_EQ(status[1], "NEGOTIATED");
    // Fatal, as the video entry at index 1 is read next; the dump shows what was negotiated
    // instead.
    ASSERT_EQ(status[2].size(), 2u) << status.dump();
    EXPECT_EQ(status[2][1]["MEDIA_TYPE"], "MEDIA_TYPE_VIDEO");
    EXPECT_EQ(status[2][1]["ENABLED"], "true");
    ASSERT_TRUE(pump([&] { return count("decodingStarted", id) > 0; })) << peer.log();
    expectMovingFrames(id, width, height);
    EXPECT_TRUE(peerReceives(15, 0)) << peer.log();
    EXPECT_EQ(client->callDetails(id)["AUDIO_ONLY"], "false");

    EXPECT_TRUE(requestMediaChange(id, false, false));
    // Waits for a further status after the upgrade's, so that back() below is the answer to this
    // request.
    ASSERT_TRUE(pump([&] { return count("mediaNegotiationStatus", id) > 1; }));
    EXPECT_EQ(client->eventsOf("mediaNegotiationStatus").back().args[2].size(), 1u);
    ASSERT_TRUE(pump([&] { return count("decodingStopped", id) > 0; }));
    EXPECT_EQ(client->callDetails(id)["AUDIO_ONLY"], "true");
    EXPECT_TRUE(callReached(id, "CURRENT"));
    // Dropping the video must leave the call itself up; it ends with the hang-up below.
    EXPECT_FALSE(callReached(id, "OVER"));
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
}

} // namespace

} // namespace parlotest
