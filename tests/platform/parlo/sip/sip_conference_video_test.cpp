// A video conference mixed here: this engine calls two peer engines (each a process of its own) through
// Kamailio with video, joins both calls and shows the mixed picture. Each engine's test pattern is one
// colour of its own, so the mixed frame tells whose picture sits where.
#include "sip_peer.h"
#include "sip_session.h"
#include "x_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

namespace parlotest {

namespace {

using json = nlohmann::json;

const std::string camera = "TestPattern: Moving bars";
const std::string captureSize = "320x240";
constexpr int width = 320, height = 240;

struct Rgb {
    int r, g, b;
};
// Far apart, so that coding losses never turn one into another.
const Rgb aliceColour{220, 40, 40}, bobColour{40, 200, 40}, carolColour{40, 60, 220}, black{0, 0, 0};
// The shared screen's quarters: top left, top right, bottom left, bottom right.
constexpr int screenWidth = 640, screenHeight = 480;
const std::array<Rgb, 4> quarters = {Rgb{230, 230, 30}, Rgb{30, 200, 200}, Rgb{200, 30, 200}, Rgb{240, 240, 240}};
// Stands for "no far end's picture" in the expectations.
const Rgb noFarEnd{-1, -1, -1};

std::string yamlWith(const char* colour) {
    return std::string("sip:\n  port: 0\n  audioFiles: true\n  videoTestPattern: true\n  videoTestPatternColour: \"") +
           colour + "\"\n";
}

// The conference renderer's frames: how many came and the last one.
struct Mixed {
    std::mutex mutex;
    std::size_t count = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> last;

    static uint8_t take(void* context, const uint8_t* data, int64_t, int32_t w, int32_t h) {
        auto* m = static_cast<Mixed*>(context);
        std::lock_guard lock(m->mutex);
        ++m->count;
        m->width = w;
        m->height = h;
        m->last.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        return 1;
    }
    static void release(void*) {}
};

struct Tile {
    std::string who; // "" the host, else the call id
    int x, y, w, h;
    bool videoMuted = false;
};

class SipConferenceVideoTest : public SipSession {
protected:
    void SetUp() override {
        SipSession::SetUp();
        if (HasFatalFailure())
            return;
        startPeer(bob, "bob", "bob-Secret-2", "#28c828");
        startPeer(carol, "carol", "carol-Secret-3", "#283cdc");
        if (HasFatalFailure())
            return;
        startEngine(yamlWith("#dc2828"));
        if (HasFatalFailure())
            return;
        applyCameraSize(camera, captureSize);
        ASSERT_TRUE(signIn("alice", "alice-Secret-1"));
    }
    void TearDown() override {
        if (client && !sinkFor.empty())
            client->lib.reset_renderer_frame_callback(sinkFor.c_str(), &mixed);
        client.reset();
        bob.stop();
        carol.stop();
        if (screen) {
            screen.reset();
            if (hadDisplay)
                setenv("DISPLAY", oldDisplay.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
        SipSession::TearDown();
    }

    // This process's screen from here on: an Xvfb of the test's, with the quarters drawn on it.
    void useOwnScreen() {
        const char* previous = std::getenv("DISPLAY");
        hadDisplay = previous != nullptr;
        if (previous)
            oldDisplay = previous;
        screen = std::make_unique<XServer>(screenWidth, screenHeight);
        ASSERT_TRUE(screen->start(folder + "/xvfb.log")) << "Xvfb did not start (scripts/setup installs it)";
        std::string error;
        ASSERT_TRUE(paintQuarters(screen->display, screenWidth, screenHeight, quarters, error)) << error;
        setenv("DISPLAY", screen->display.c_str(), 1);
    }

    bool switchInput(const std::string& conf, const std::string& resource) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* id = lib.text(conf);
        auto* source = lib.text(resource);
        bool ok = lib.parlokit_bindings_CallController_switchInput__String_String_String(client->queue, account, id,
                                                                                          source) != 0;
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(id);
        lib.parlokit_std_string_release_handle(source);
        return ok;
    }
    void setActiveStream(const std::string& conf, const std::string& stream) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* id = lib.text(conf);
        auto* none = lib.text("");
        auto* streamId = lib.text(stream);
        lib.parlokit_bindings_CallController_setActiveStream__String_String_String_String_String_Boolean(
            client->queue, account, id, none, none, streamId, 1);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(id);
        lib.parlokit_std_string_release_handle(none);
        lib.parlokit_std_string_release_handle(streamId);
    }

    void startPeer(SipPeer& peer, const std::string& user, const std::string& password, const char* colour) {
        ASSERT_TRUE(peer.start(folder + "/" + user + ".log", yamlWith(colour))) << peer.lastError() << peer.log();
        ASSERT_TRUE(peer.applyCameraSize(camera, captureSize)) << peer.lastError();
        ASSERT_TRUE(peer.signIn(user, "talvano.test", password, "sip:127.0.0.1:" + std::to_string(registrar.port)))
            << peer.log();
    }

    // A video call to the peer, answered there, whose far-end picture reaches us.
    std::string videoCall(SipPeer& peer, const std::string& user) {
        std::string id = client->place("sip:" + user + "@talvano.test", true);
        EXPECT_FALSE(id.empty());
        EXPECT_TRUE(pump([&] { return !peer.eventsOf("incomingCallWithMedia").empty(); })) << peer.log();
        auto incoming = peer.eventsOf("incomingCallWithMedia");
        if (incoming.empty())
            return id;
        EXPECT_EQ(peer.request({{"cmd", "accept"}, {"call", incoming[0].args[1]}}), true) << peer.lastError();
        EXPECT_TRUE(pump([&] {
            auto states = client->statesOf(id);
            bool talking = std::find(states.begin(), states.end(), "CURRENT") != states.end();
            for (const auto& e : client->eventsOf("decodingStarted"))
                if (talking && e.args[0] == id)
                    return true;
            return false;
        }, 20000))
            << peer.log();
        return id;
    }

    bool join(const std::string& a, const std::string& b) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* first = lib.text(a);
        auto* second = lib.text(b);
        bool ok = lib.parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
                      client->queue, account, first, account, second, 1, 0) != 0;
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(first);
        lib.parlokit_std_string_release_handle(second);
        return ok;
    }
    void setLayout(const std::string& conf, uint32_t layout) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* id = lib.text(conf);
        lib.parlokit_bindings_CallController_setConferenceLayout__String_String_UInt(client->queue, account, id, layout);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(id);
    }

    std::map<std::string, std::string> conferenceDetails(const std::string& conf) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* id = lib.text(conf);
        auto details =
            client->stringMap(lib.parlokit_bindings_CallController_getConferenceDetails__String_String(client->queue,
                                                                                                       account, id));
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(id);
        return details;
    }

    // The tiles of the latest participant list of the conference.
    std::vector<Tile> tiles(const std::string& conf) const {
        std::vector<Tile> out;
        auto updates = client->eventsOf("onConferenceInfosUpdated");
        for (auto it = updates.rbegin(); it != updates.rend(); ++it) {
            if (it->args[0] != conf)
                continue;
            for (const auto& p : it->args[1])
                out.push_back({p.at("callId").get<std::string>(), std::stoi(p.at("x").get<std::string>()),
                               std::stoi(p.at("y").get<std::string>()), std::stoi(p.at("w").get<std::string>()),
                               std::stoi(p.at("h").get<std::string>()), p.at("videoMuted") == "true"});
            break;
        }
        return out;
    }
    std::size_t updates(const std::string& conf) const {
        std::size_t n = 0;
        for (const auto& e : client->eventsOf("onConferenceInfosUpdated"))
            n += e.args[0] == conf ? 1 : 0;
        return n;
    }

    // The engine's conference and video events so far, for a failure's report.
    std::string eventLog() const {
        std::ostringstream out;
        for (const char* slot : {"decodingStarted", "decodingStopped", "onConferenceInfosUpdated", "mediaNegotiationStatus",
                                 "conferenceCreated", "conferenceRemoved"})
            for (const auto& e : client->eventsOf(slot))
                out << slot << " " << e.args.dump() << "\n";
        return out.str();
    }

    Rgb colourOf(const std::string& who) const {
        if (who.empty())
            return aliceColour;
        return who == bobCall ? bobColour : carolColour;
    }

    // Points well inside a tile (its picture keeps its shape, so the sides may be bars).
    static std::vector<std::pair<int, int>> pointsOf(const Tile& t) {
        return {{t.x + t.w / 2, t.y + t.h / 2},
                {t.x + t.w / 2 - t.w / 5, t.y + t.h / 2 - t.h / 4},
                {t.x + t.w / 2 + t.w / 5, t.y + t.h / 2 + t.h / 4}};
    }

    // What the latest mixed frame shows against what it should; empty when they agree.
    std::string mismatch(const std::vector<std::pair<std::pair<int, int>, Rgb>>& expected) {
        std::lock_guard lock(mixed.mutex);
        if (mixed.last.empty())
            return "no mixed frame";
        std::ostringstream out;
        for (const auto& [at, want] : expected) {
            auto [x, y] = at;
            if (x < 0 || y < 0 || x >= mixed.width || y >= mixed.height) {
                out << "(" << x << "," << y << ") outside the frame; ";
                continue;
            }
            const uint8_t* p = mixed.last.data() + (static_cast<std::size_t>(y) * mixed.width + x) * 4;
            int b = p[0], g = p[1], r = p[2];
            auto near = [&](const Rgb& c) {
                return std::abs(r - c.r) <= 40 && std::abs(g - c.g) <= 40 && std::abs(b - c.b) <= 40;
            };
            if (want.r < 0) {
                if (near(bobColour) || near(carolColour))
                    out << "(" << x << "," << y << ") shows a far end hidden by the layout; ";
                continue;
            }
            if (std::abs(r - want.r) > 40 || std::abs(g - want.g) > 40 || std::abs(b - want.b) > 40)
                out << "(" << x << "," << y << ") is " << r << "/" << g << "/" << b << " not " << want.r << "/"
                    << want.g << "/" << want.b << "; ";
        }
        return out.str();
    }

    // Waits for mixed frames that show each shown far end's colour in its tile, and black where no tile
    // is; the frames of the layout before may still come for a while.
    void expectPictures(const std::string& conf, const std::vector<std::pair<int, int>>& empty = {},
                        const std::vector<std::pair<int, int>>& hidden = {}) {
        std::vector<std::pair<std::pair<int, int>, Rgb>> expected;
        for (const auto& t : tiles(conf)) {
            // a participant without video has no picture of its own in its tile
            if (t.w == 0 || t.h == 0 || t.videoMuted)
                continue;
            for (const auto& point : pointsOf(t))
                expected.push_back({point, colourOf(t.who)});
        }
        for (const auto& point : empty)
            expected.push_back({point, black});
        for (const auto& point : hidden)
            expected.push_back({point, noFarEnd});
        std::string last;
        bool agreed = pump([&] {
            last = mismatch(expected);
            return last.empty();
        }, 20000);
        EXPECT_TRUE(agreed) << last;
    }

    // Both peers called and joined into one conference whose mixed frames reach `mixed`; its id.
    std::string startConference() {
        bobCall = videoCall(bob, "bob");
        carolCall = videoCall(carol, "carol");
        if (HasFailure() || !join(bobCall, carolCall)) {
            ADD_FAILURE() << "no conference of " << bobCall << " and " << carolCall;
            return {};
        }
        if (!pump([&] { return client->seen("conferenceCreated"); })) {
            ADD_FAILURE() << "no conference created";
            return {};
        }
        std::string conf = client->eventsOf("conferenceCreated")[0].args[1];
        // the conference's renderer starts with its first mixed frame; a view showing it sets the callback
        bool started = pump([&] {
            for (const auto& e : client->eventsOf("decodingStarted"))
                if (e.args[0] == conf)
                    return true;
            return false;
        }, 20000);
        if (!started) {
            ADD_FAILURE() << "the conference's video did not start\n" << eventLog();
            return {};
        }
        for (const auto& e : client->eventsOf("decodingStarted")) {
            if (e.args[0] == conf) {
                EXPECT_EQ(e.args[2], width);
                EXPECT_EQ(e.args[3], height);
            }
        }
        sinkFor = conf;
        client->lib.set_renderer_frame_callback(&Mixed::take, &mixed, &Mixed::release, conf.c_str());
        return conf;
    }

    // Our own entry of the latest participant list ("" when there is none).
    std::string hostVideoMuted(const std::string& conf) const {
        auto updates = client->eventsOf("onConferenceInfosUpdated");
        for (auto it = updates.rbegin(); it != updates.rend(); ++it) {
            if (it->args[0] != conf)
                continue;
            for (const auto& p : it->args[1])
                if (p.at("callId").get<std::string>().empty())
                    return p.at("videoMuted").get<std::string>();
            return {};
        }
        return {};
    }

    // The video entry of the conference's latest negotiation: whether it has one that is enabled.
    std::optional<bool> negotiatedVideo(const std::string& conf, std::size_t after) const {
        auto all = client->eventsOf("mediaNegotiationStatus");
        for (std::size_t i = all.size(); i-- > after;) {
            if (all[i].args[0] != conf)
                continue;
            for (const auto& entry : all[i].args[2])
                if (entry.value("MEDIA_TYPE", std::string()) == "MEDIA_TYPE_VIDEO")
                    return entry.value("ENABLED", std::string()) == "true";
            return false;
        }
        return std::nullopt;
    }

    SipPeer bob, carol;
    std::string bobCall, carolCall;
    Mixed mixed;
    std::string sinkFor;
    std::unique_ptr<XServer> screen;
    bool hadDisplay = false;
    std::string oldDisplay;
};

TEST_F(SipConferenceVideoTest, TheMixedFrameShowsEachParticipantWhereItsTileIsReportedForEachLayout) {
    std::string conf = startConference();
    ASSERT_FALSE(conf.empty());

    struct Case {
        const char* name;
        uint32_t layout;
        // the tiles expected, host first then bob and carol
        std::vector<std::array<int, 4>> rects;
        std::vector<std::pair<int, int>> empty;
        std::vector<std::pair<int, int>> hidden; // no far end's picture shows there
    } cases[] = {
        // two columns, two rows: the fourth quarter is empty
        {"grid", 0, {{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}}, {{240, 180}}, {{80, 60}}},
        // the active one (the host) under a row of small ones
        {"one big with small", 1, {{0, 48, 320, 192}, {0, 0, 64, 48}, {64, 0, 64, 48}}, {{200, 24}},
         {{160, 144}, {60, 200}, {260, 100}}},
        // the host alone: the others are hidden
        {"one big", 2, {{0, 0, 320, 240}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {}, {{32, 24}, {96, 24}, {160, 120}, {240, 60}, {80, 180}}},
        {"grid again", 0, {{0, 0, 160, 120}, {160, 0, 160, 120}, {0, 120, 160, 120}}, {{240, 180}}, {{80, 60}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t before = updates(conf);
        setLayout(conf, c.layout);
        // lists sent before the change may still be on their way: the one of the new layout is waited for
        pump([&] {
            auto now = tiles(conf);
            if (updates(conf) <= before || now.size() != 3)
                return false;
            for (std::size_t i = 0; i < 3; ++i)
                if ((std::array<int, 4>{now[i].x, now[i].y, now[i].w, now[i].h}) != c.rects[i])
                    return false;
            return true;
        });
        ASSERT_GT(updates(conf), before);
        auto shown = tiles(conf);
        ASSERT_EQ(shown.size(), 3u);
        const std::string order[] = {"", bobCall, carolCall};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(shown[i].who, order[i]);
            EXPECT_EQ((std::array<int, 4>{shown[i].x, shown[i].y, shown[i].w, shown[i].h}), c.rects[i]) << i;
        }
        EXPECT_EQ(conferenceDetails(conf)["LAYOUT"], std::to_string(c.layout));
        expectPictures(conf, c.empty, c.hidden);
    }
    {
        std::lock_guard lock(mixed.mutex);
        EXPECT_EQ(mixed.width, width);
        EXPECT_EQ(mixed.height, height);
    }

    // carol leaves: a conference of one far end is none, and its mixed video ends with it
    ASSERT_TRUE(client->hangUp(carolCall));
    ASSERT_TRUE(pump([&] {
        for (const auto& e : client->eventsOf("decodingStopped"))
            if (e.args[0] == conf)
                return client->seen("conferenceRemoved");
        return false;
    })) << eventLog();
}

TEST_F(SipConferenceVideoTest, OurCameraGoesOffAndOnInTheConferenceAsTheVideoButtonAsks) {
    std::string conf = startConference();
    ASSERT_FALSE(conf.empty());
    ASSERT_TRUE(pump([&] { return hostVideoMuted(conf) == "false"; })) << eventLog();
    expectPictures(conf);
    // what the video button sends: the standard entries, the video one only to turn the camera on
    const std::map<std::string, std::string> audio{{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"}, {"ENABLED", "true"},
                                                   {"MUTED", "false"}, {"SOURCE", ""}, {"LABEL", "audio_0"}};
    const std::map<std::string, std::string> video{
        {"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"}, {"ENABLED", "true"}, {"MUTED", "false"}, {"LABEL", "video_0"}};
    auto media = client->mediaList(conf);
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[1]["MEDIA_TYPE"], "MEDIA_TYPE_VIDEO");
    EXPECT_EQ(media[1]["ENABLED"], "true");
    EXPECT_EQ(media[1]["SOURCE"], "camera://" + camera);

    const auto ownTile = [&] {
        for (const auto& t : tiles(conf))
            if (t.who.empty())
                return t;
        return Tile{"", 0, 0, 0, 0, false};
    };
    std::vector<std::pair<int, int>> ownPoints = pointsOf(ownTile());
    ASSERT_EQ(ownTile().w, width / 2);

    std::size_t negotiations = client->eventsOf("mediaNegotiationStatus").size();
    ASSERT_TRUE(requestMediaChange(conf, {audio}));
    ASSERT_TRUE(pump([&] { return negotiatedVideo(conf, negotiations).has_value(); }));
    EXPECT_EQ(negotiatedVideo(conf, negotiations), false) << eventLog();
    ASSERT_TRUE(pump([&] { return hostVideoMuted(conf) == "true"; })) << eventLog();
    EXPECT_EQ(client->mediaList(conf).size(), 1u);
    // our tile goes dark where it was; the far ends' stay
    expectPictures(conf, ownPoints);
    // the microphone button sends the current list back: the camera stays off with it
    auto current = client->mediaList(conf);
    current[0]["MUTED"] = "true";
    negotiations = client->eventsOf("mediaNegotiationStatus").size();
    ASSERT_TRUE(requestMediaChange(conf, current));
    ASSERT_TRUE(pump([&] { return negotiatedVideo(conf, negotiations).has_value(); }));
    EXPECT_EQ(negotiatedVideo(conf, negotiations), false);
    expectPictures(conf, ownPoints);

    negotiations = client->eventsOf("mediaNegotiationStatus").size();
    ASSERT_TRUE(requestMediaChange(conf, {audio, video}));
    ASSERT_TRUE(pump([&] { return negotiatedVideo(conf, negotiations).has_value(); }));
    EXPECT_EQ(negotiatedVideo(conf, negotiations), true) << eventLog();
    ASSERT_TRUE(pump([&] { return hostVideoMuted(conf) == "false"; })) << eventLog();
    expectPictures(conf);
    // and the microphone's unmute keeps it on
    current = client->mediaList(conf);
    ASSERT_EQ(current.size(), 2u);
    current[0]["MUTED"] = "false";
    ASSERT_TRUE(requestMediaChange(conf, current));
    pump([&] { return client->mediaList(conf)[0]["MUTED"] == "false"; });
    EXPECT_EQ(client->mediaList(conf).size(), 2u);
    expectPictures(conf);
}

TEST_F(SipConferenceVideoTest, TheScreenSharedIntoTheConferenceShowsInOurTileAndTheCameraComesBack) {
    useOwnScreen();
    ASSERT_FALSE(HasFatalFailure());
    std::string conf = startConference();
    ASSERT_FALSE(conf.empty());
    expectPictures(conf);

    // what the call screen's desktop action does: our stream forward, the screen in, one big tile
    for (const std::string bad : {"display://main 640x480", "display://other 640x480 +0x0", "screen://main"})
        EXPECT_FALSE(switchInput(conf, bad)) << bad;
    const std::string shared = "display://main " + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
                               " +0x0";
    std::size_t before = updates(conf);
    setActiveStream(conf, "host_video_0");
    ASSERT_TRUE(switchInput(conf, shared));
    setLayout(conf, 2);
    ASSERT_TRUE(pump([&] { return updates(conf) > before && tiles(conf).size() == 3 && tiles(conf)[0].w == width; }))
        << eventLog();
    auto media = client->mediaList(conf);
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[1]["SOURCE"], shared);
    EXPECT_EQ(hostVideoMuted(conf), "false");
    const Tile own = tiles(conf)[0];
    ASSERT_TRUE(own.who.empty());
    std::vector<std::pair<std::pair<int, int>, Rgb>> screenShown;
    for (std::size_t i = 0; i < quarters.size(); ++i)
        screenShown.push_back({{own.x + own.w / 4 + static_cast<int>(i % 2) * own.w / 2,
                                own.y + own.h / 4 + static_cast<int>(i / 2) * own.h / 2},
                               quarters[i]});
    std::string last;
    EXPECT_TRUE(pump([&] {
        last = mismatch(screenShown);
        return last.empty();
    }, 20000)) << "while sharing: " << last;

    // sharing ends with the camera again, in the grid
    ASSERT_TRUE(switchInput(conf, "camera://" + camera));
    before = updates(conf);
    setLayout(conf, 0);
    ASSERT_TRUE(pump([&] { return updates(conf) > before && tiles(conf).size() == 3 && tiles(conf)[0].w == width / 2; }));
    media = client->mediaList(conf);
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[1]["SOURCE"], "camera://" + camera);
    expectPictures(conf, {{240, 180}});
    EXPECT_FALSE(switchInput(conf, "camera://No such camera"));
    EXPECT_EQ(client->mediaList(conf)[1]["SOURCE"], "camera://" + camera);
}

} // namespace

} // namespace parlotest
