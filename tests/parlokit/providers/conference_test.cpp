/*
 * Covers how talking calls become a conference and how its state follows the buttons and the
 * engine's events. A call can carry a pending addToConference action, which is carried out when
 * the call becomes current: it joins two calls, or adds the call to a conference that already
 * exists. Most tests register, call joinTwo, and then work with the two call ids and the
 * conference id it stores. Outgoing requests are checked in the journal, while participant lists
 * and negotiation results are sent in with emitEvent to reach cases the engine would not produce
 * by itself.
 */
#include "engine_state_fixture.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"

using parlokit::CallState;
using parlokit::ConferenceLayout;

namespace statetest {
namespace {

class ConferenceTest : public EngineStateTest {
protected:
    QString talkingCall(const char* uri, bool addToConference = false) {
        // The action is set between placing the call and waiting for it, so it is already pending
        // when the call becomes current. The wait uses EXPECT_TRUE because gtest's ASSERT macros
        // cannot be used in a function that returns a value.
        const QString id = placeCall(QString::fromLatin1(uri));
        if (addToConference)
            callNotifier(id).setEstablishedOperation(parlokit::CallEstablishedOperation::addToConference);
        EXPECT_TRUE(waitForState(id, CallState::current));
        return id;
    }
    // Two talking calls joined by the second one's pending action.
    void joinTwo() {
        first = talkingCall("sip:320@demo.example");
        second = talkingCall("sip:321@demo.example", true);
        // The id alone is not enough, since the tests also need the participants. The id is tested
        // first so that the optional is not read while it is empty.
        ASSERT_TRUE(advanceUntil(
            [&] { return app().conferenceId && !conference(*app().conferenceId).participants.isEmpty(); }));
        confId = *app().conferenceId;
    }
    parlokit::ConferenceState conference(const QString& id) {
        return container->read(parlokit::conferenceControllerProvider, id);
    }
    parlokit::ConferenceStateNotifier& conferenceNotifier(const QString& id) {
        return container->notifier(parlokit::conferenceControllerProvider, id);
    }
    // All values are text, as the event carries string maps. callId ties the tile to a call, and a
    // videoMuted of "false" marks that call as sending video.
    static nlohmann::json tile(const std::string& callId, bool videoMuted) {
        return {{"x", "0"},
                {"y", "0"},
                {"w", "32"},
                {"h", "24"},
                {"uri", "sip:x@demo.example"},
                {"callId", callId},
                {"videoMuted", videoMuted ? "true" : "false"}};
    }

    // Empty until joinTwo has run.
    QString first, second, confId;
};

TEST_F(ConferenceTest, SecondTalkingCallJoinsTheFirstAndAThirdIsAdded) {
    startRegistered();
    joinTwo();
    const auto join = entriesOf("CallController.joinParticipant");
    ASSERT_EQ(join.size(), 1u);
    // The earlier call comes first and the one with the pending action second. Exactly one request
    // is expected, although both calls are part of the join.
    EXPECT_EQ(join[0]["args"]["callId"], first.toStdString());
    EXPECT_EQ(join[0]["args"]["callId2"], second.toStdString());
    EXPECT_EQ(join[0]["args"]["accountId2"], "talvano");
    EXPECT_EQ(join[0]["args"]["attached"], true);
    EXPECT_EQ(join[0]["args"]["audioOnly"], true);
    const auto stream = entriesOf("CallController.setActiveStream");
    // The new conference gets its active stream once.
    ASSERT_EQ(stream.size(), 1u);
    EXPECT_EQ(stream[0]["args"]["confId"], confId.toStdString());
    EXPECT_EQ(stream[0]["args"]["streamId"], "host_video_0");

    const parlokit::ConferenceState s = conference(confId);
    EXPECT_TRUE(s.isServer);
    EXPECT_EQ(s.layout, ConferenceLayout::grid);
    EXPECT_TRUE(s.isLocalVideoMuted);
    // How many participants the engine lists after a join is left open beyond the minimum of two,
    // so the third call is checked as joined + 1.
    const qsizetype joined = s.participants.size();
    EXPECT_GE(joined, 2);

    // A conference exists by now, so the same pending action leads to addParticipant, and the
    // number of join requests stays at one.
    const QString third = talkingCall("sip:322@demo.example", true);
    const auto add = entriesOf("CallController.addParticipant");
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0]["args"]["callId"], third.toStdString());
    EXPECT_EQ(add[0]["args"]["confId"], confId.toStdString());
    EXPECT_EQ(entriesOf("CallController.joinParticipant").size(), 1u);
    ASSERT_TRUE(advanceUntil([&] { return conference(confId).participants.size() == joined + 1; }));

    // A second conference while one is current does not become current.
    emitEvent("call", "conferenceCreated", {"talvano", "9777"});
    EXPECT_EQ(app().conferenceId, confId);
}

TEST_F(ConferenceTest, JoinWaitsForExactlyTwoActiveCalls) {
    startRegistered();
    talkingCall("sip:320@demo.example");
    talkingCall("sip:321@demo.example");
    // When the third call becomes current there are three active calls and no conference. Joining
    // takes exactly two and adding needs a conference, so no request is sent.
    const QString third = talkingCall("sip:322@demo.example", true);
    EXPECT_TRUE(entriesOf("CallController.joinParticipant").empty());
    EXPECT_TRUE(entriesOf("CallController.addParticipant").empty());
    // The action is used up even though it did nothing, so it cannot fire at a later state change.
    EXPECT_EQ(callNotifier(third).establishedOperation(), std::nullopt);
}

TEST_F(ConferenceTest, ScreenSharingLayoutsAndControls) {
    startRegistered();
    joinTwo();
    auto& conf = conferenceNotifier(confId);

    // The numbers are spelled out because they are what the engine receives. grid comes last, so
    // the next part starts from the default layout.
    for (const auto& [layout, number] :
         std::vector<std::pair<ConferenceLayout, int>>{{ConferenceLayout::oneBigWithSmall, 1},
                                                       {ConferenceLayout::oneBig, 2},
                                                       {ConferenceLayout::grid, 0}}) {
        conf.switchLayout(layout);
        EXPECT_EQ(conference(confId).layout, layout);
        EXPECT_EQ(entriesOf("CallController.setConferenceLayout").back()["args"]["layout"], number);
    }

    const auto opsSince = [&](std::size_t seq) {
        std::vector<std::string> ops;
        const auto journal = command({{"cmd", "journal"}, {"since", seq}});
        for (const auto& e : journal["entries"]) {
            const std::string op = e.value("op", std::string());
            if (op == "CallController.setActiveStream" || op == "CallController.switchInput" ||
                op == "CallController.setConferenceLayout")
                ops.push_back(op + " " +
                              (op == "CallController.switchInput"
                                   ? e["args"]["resource"].get<std::string>().substr(0, 10)
                               : op == "CallController.setConferenceLayout"
                                   ? std::to_string(e["args"]["layout"].get<int>())
                                   : std::string()));
        }
        return ops;
    };
    // Taken just before a button is pressed. It needs at least one entry in the journal, which
    // joinTwo has already produced.
    const auto lastSeq = [&] {
        const auto journal = command({{"cmd", "journal"}});
        return journal["entries"].back()["seq"].get<std::size_t>();
    };

    std::size_t seq = lastSeq();
    conf.switchDesktopSharing(1280, 720);
    // Vectors compare by position, so this fixes the order as well: stream, then input, then
    // layout 2, which is oneBig.
    EXPECT_EQ(opsSince(seq), (std::vector<std::string>{"CallController.setActiveStream ",
                                                       "CallController.switchInput display://",
                                                       "CallController.setConferenceLayout 2"}));
    EXPECT_TRUE(conference(confId).desktopSharing);
    EXPECT_EQ(conference(confId).layout, ConferenceLayout::oneBig);
    // While the screen is shared grid is not offered, and oneBig moves to the front.
    EXPECT_EQ(conference(confId).availableLayouts,
              (QList<ConferenceLayout>{ConferenceLayout::oneBig, ConferenceLayout::oneBigWithSmall}));
    seq = lastSeq();
    conf.switchDesktopSharing(1280, 720);
    // Going back selects the camera and layout 0, which is grid, without a new setActiveStream.
    // The full list of layouts returns with it.
    EXPECT_EQ(opsSince(seq), (std::vector<std::string>{"CallController.switchInput camera://I",
                                                       "CallController.setConferenceLayout 0"}));
    EXPECT_FALSE(conference(confId).desktopSharing);
    EXPECT_EQ(conference(confId).availableLayouts, parlokit::ConferenceState{}.availableLayouts);

    // The camera toggle keeps a muted microphone muted.
    conf.changeAudioTransmittingState();
    EXPECT_TRUE(conference(confId).isLocalAudioMuted);
    EXPECT_EQ(entriesOf("CallController.requestMediaChange").back()["args"]["media"][0]["MUTED"], "true");
    conf.changeVideoTransmittingState();
    auto media = entriesOf("CallController.requestMediaChange").back()["args"]["media"];
    // The request describes all media and not just the change: audio with its present mute, then
    // video. Switching the camera off again sends the audio entry alone.
    ASSERT_EQ(media.size(), 2u);
    EXPECT_EQ(media[0]["MUTED"], "true");
    EXPECT_EQ(media[1]["MEDIA_TYPE"], "MEDIA_TYPE_VIDEO");
    EXPECT_TRUE(conference(confId).isLocalVideoMuted) << "set by the negotiation, not the button";
    // The second camera toggle must wait for this, because the direction of the toggle depends on
    // the flag that the negotiation sets.
    ASSERT_TRUE(advanceUntil([&] { return !conference(confId).isLocalVideoMuted; }));
    conf.changeVideoTransmittingState();
    EXPECT_EQ(entriesOf("CallController.requestMediaChange").back()["args"]["media"].size(), 1u);
    conf.changeAudioTransmittingState();
    EXPECT_FALSE(conference(confId).isLocalAudioMuted);
    EXPECT_EQ(entriesOf("CallController.requestMediaChange").back()["args"]["media"][0]["MUTED"], "false");

    conf.changeRecording();
    EXPECT_TRUE(conference(confId).isRecording);
    conf.changeHold();
    EXPECT_TRUE(conference(confId).hold);
    EXPECT_EQ(entriesOf("CallController.holdConference").size(), 1u);
    // Hold and unhold are two different requests, chosen by the present hold flag.
    conf.changeHold();
    EXPECT_EQ(entriesOf("CallController.unholdConference").size(), 1u);
}

TEST_F(ConferenceTest, ParticipantEventsOfHostedAndOtherConferences) {
    startRegistered();
    joinTwo();
    const std::string a = first.toStdString();
    const std::string b = second.toStdString();

    // Applies the tiles to the calls as well as to the conference: the tile that is not muted
    // marks the first call as sending video, the muted one leaves the second as not sending.
    emitEvent("call", "onConferenceInfosUpdated",
              {confId.toStdString(), nlohmann::json::array({tile(a, false), tile(b, true)})});
    EXPECT_TRUE(call(first).isVideoSending);
    EXPECT_FALSE(call(second).isVideoSending);
    EXPECT_EQ(conference(confId).participants.size(), 2);

    // A map that fails reading changes nothing.
    auto broken = tile(b, false);
    // h is one of the required keys, so reading this tile throws. The valid tile before it says
    // that the first call is muted; if tiles were applied one by one, that call would stop sending
    // before the error came. All of them have to be read before anything is changed.
    broken.erase("h");
    const auto before = conference(confId);
    emitEvent("call", "onConferenceInfosUpdated",
              {confId.toStdString(), nlohmann::json::array({tile(a, true), broken})});
    EXPECT_EQ(lastResultOf("onConferenceInfosUpdated"), 255);
    EXPECT_EQ(conference(confId), before);
    EXPECT_TRUE(call(first).isVideoSending);

    // Not hosted here: the calls are left alone.
    emitEvent("call", "onConferenceInfosUpdated", {"9555", nlohmann::json::array({tile(b, false)})});
    EXPECT_FALSE(conference(QStringLiteral("9555")).isServer);
    EXPECT_EQ(conference(QStringLiteral("9555")).participants.size(), 1);
    EXPECT_FALSE(call(second).isVideoSending);
    EXPECT_EQ(app().conferenceId, confId);

    // An empty list ends the conference; later updates are ignored.
    emitEvent("call", "onConferenceInfosUpdated", {confId.toStdString(), nlohmann::json::array()});
    EXPECT_TRUE(conference(confId).removed);
    EXPECT_TRUE(conference(confId).participants.isEmpty());
    // This tile would both add a participant and mark the first call as not sending. Neither
    // happens, so removed blocks the whole event. The first call still counts as sending, which
    // the removal below relies on.
    emitEvent("call", "onConferenceInfosUpdated",
              {confId.toStdString(), nlohmann::json::array({tile(a, true)})});
    EXPECT_TRUE(conference(confId).participants.isEmpty());
    EXPECT_TRUE(call(first).isVideoSending);

    // Removal of a hosted conference asks the calls that send video to set it up again.
    emitEvent("call", "conferenceRemoved", {"talvano", confId.toStdString()});
    EXPECT_EQ(app().conferenceId, std::nullopt);
    // Only the first call was sending video, so it alone gets the pending operation; the second
    // has none.
    EXPECT_EQ(callNotifier(first).mediaNegotiationOperation(),
              parlokit::MediaNegotiationOperation::turnOnVideo);
    EXPECT_EQ(callNotifier(second).mediaNegotiationOperation(), std::nullopt);
}

TEST_F(ConferenceTest, NegotiationForAnUnknownIdMakesAConference) {
    startRegistered();
    // The id belongs to no call, so the result goes to a conference state. A new state starts with
    // local video muted, so false can only come from the enabled video entry, which has no MUTED
    // key. The event does not make the conference a hosted one.
    emitEvent("call", "mediaNegotiationStatus",
              {"9888", "NEGOTIATED",
               nlohmann::json::array(
                   {{{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"}, {"ENABLED", "true"}, {"LABEL", "video_0"}}})});
    EXPECT_FALSE(conference(QStringLiteral("9888")).isLocalVideoMuted);
    EXPECT_FALSE(conference(QStringLiteral("9888")).isServer);
}

} // namespace
} // namespace statetest
