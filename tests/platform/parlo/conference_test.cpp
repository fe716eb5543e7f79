/*
 * Joins two live calls into a conference and checks what the engine then reports: events for its
 * creation and removal, the details of each call, and the place of each participant's tile in the
 * video. The fixture sets up both calls and an account handle, join() asks the engine to merge
 * them, and the tests pump simulated time until the expected event has been recorded. The last
 * tests cover the two ends of the range: a conference that shrinks to one call, and a call joined
 * with itself.
 */
#include "parlo_test_support.h"

using namespace parlotest;
using json = nlohmann::json;

namespace {

struct Tile {
    int x, y, w, h;
    bool active;
};
// Coordinates arrive as text, so "32" becomes 32 here, and std::stoi throws on text that is not a
// number. The lookups go to a const json, which adds no missing keys, so all five have to be
// present.
Tile tile(const json& p) {
    return {std::stoi(p["x"].get<std::string>()), std::stoi(p["y"].get<std::string>()),
            std::stoi(p["w"].get<std::string>()), std::stoi(p["h"].get<std::string>()),
            p["active"] == "true"};
}
} // namespace

class ConferenceTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        first = talkingCall("sip:100@demo.example");
        second = talkingCall("sip:101@demo.example");
        account = lib().text("talvano");
    }
    void TearDown() override {
        lib().parlokit_std_string_release_handle(account);
        SessionTest::TearDown();
    }
    // Gives the engine's immediate answer to the request. The conference events come later through
    // the callback queue, so a test has to pump after a true result.
    bool join() {
        auto* a = lib().text(first);
        auto* b = lib().text(second);
        bool ok =
            lib()
                .parlokit_bindings_CallController_joinParticipant__String_String_String_String_Boolean_Boolean(
                    client->queue, account, a, account, b, 1, 1) != 0;
        lib().parlokit_std_string_release_handle(a);
        lib().parlokit_std_string_release_handle(b);
        return ok;
    }
    // back() is undefined on an empty list, so wait for at least one of these events before
    // calling this.
    json lastParticipants() { return client->eventsOf("onConferenceInfosUpdated").back().args[1]; }
    std::string first, second;
    parlo_string* account = nullptr;
};

TEST_F(ConferenceTest, JoiningTwoCallsCreatesAConferenceLaidOutAsAGrid) {
    ASSERT_TRUE(join());
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("onConferenceInfosUpdated"); }));
    auto created = client->eventsOf("conferenceCreated");
    ASSERT_EQ(created.size(), 1u);
    std::string conf = created[0].args[1];
    EXPECT_EQ(client->stringList(
                  lib().parlokit_bindings_CallController_getConferenceList__String(client->queue, account)),
              std::vector<std::string>{conf});
    EXPECT_EQ(client->callDetails(first)["CONF_ID"], conf);

    json participants = lastParticipants();
    ASSERT_EQ(participants.size(), 3u); // host and the two calls
    EXPECT_EQ(participants[1]["callId"], first);
    EXPECT_EQ(participants[2]["uri"], "101 <sip:101@demo.example>") << "a display part, then the address";
    int area = 0;
    for (const auto& p : participants) {
        for (const char* key : {"x", "y", "w", "h", "uri", "videoMuted", "active", "isModerator", "sinkId",
                                "callId", "audioLocalMuted"})
            EXPECT_TRUE(p.contains(key)) << key;
        Tile t = tile(p);
        area += t.w * t.h;
        // Tiles lie on a grid 64 wide and 48 high: x 32 with w 32 ends at 64 and passes, while w
        // 33 would cross the edge.
        EXPECT_LE(t.x + t.w, 64);
        EXPECT_LE(t.y + t.h, 48);
    }
    // Tiles of size zero would pass both bounds checks, so the summed area shows that something is
    // visible.
    EXPECT_GT(area, 0);
}

TEST_F(ConferenceTest, TheOneBigLayoutGivesTheActiveTileTheWholeVideo) {
    ASSERT_TRUE(join());
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("conferenceCreated"); }));
    std::string confId = client->eventsOf("conferenceCreated")[0].args[1];
    auto* conf = lib().text(confId);
    lib().parlokit_bindings_CallController_setConferenceLayout__String_String_UInt(client->queue, account,
                                                                                   conf, 2);
    lib().parlokit_std_string_release_handle(conf);
    // The join itself can account for one update with the earlier layout, so a second is awaited
    // before the tiles are read.
    ASSERT_TRUE(client->pumpUntil([&] { return client->eventsOf("onConferenceInfosUpdated").size() >= 2; }));
    // Host and two calls make three tiles, so 1 big and 2 hidden account for them. A tile left at
    // 32 by 24 would enter neither count.
    int big = 0, hidden = 0;
    for (const auto& p : lastParticipants()) {
        Tile t = tile(p);
        if (t.active && t.w == 64 && t.h == 48)
            ++big;
        if (!t.active && t.w == 0 && t.h == 0)
            ++hidden;
    }
    EXPECT_EQ(big, 1);
    EXPECT_EQ(hidden, 2);
}

TEST_F(ConferenceTest, TheConferenceCollapsesWhenOneCallIsLeft) {
    ASSERT_TRUE(join());
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("conferenceCreated"); }));
    std::string conf = client->eventsOf("conferenceCreated")[0].args[1];
    EXPECT_TRUE(lib().parlosim_far_end(first.c_str(), "hangUp"));
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("conferenceRemoved"); }));
    EXPECT_EQ(client->eventsOf("conferenceRemoved")[0].args, json({"talvano", conf}));
    EXPECT_EQ(client->callDetails(second)["CONF_ID"], "");
    EXPECT_EQ(client->callDetails(second)["CALL_STATE"], "CURRENT");
    EXPECT_TRUE(client
                    ->stringList(lib().parlokit_bindings_CallController_getConferenceList__String(
                        client->queue, account))
                    .empty());
}

TEST_F(ConferenceTest, JoiningACallWithItselfIsRefused) {
    second = first;
    EXPECT_FALSE(join());
    // Callbacks run while pumping, so without this a conference created late would go unnoticed by
    // the check below.
    client->pumpFor(200);
    EXPECT_FALSE(client->seen("conferenceCreated"));
}
