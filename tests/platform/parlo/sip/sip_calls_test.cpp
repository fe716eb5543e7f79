// Calls between two SIP engines (this process and the peer program) and with SIPp far ends, through
// Kamailio on 127.0.0.1: hold, transfer, recording, media change, a second call, messages, RTP both ways.
#include "sip_peer.h"
#include "sip_session.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace parlotest {

namespace {

using json = nlohmann::json;

// Fixture with three parties: Alice is the engine in this process (`client`), Bob the engine in
// the peer program (`peer`), and SIPp stands behind `farEnd`. Tests start the engine, sign Alice
// in and start Bob before any call between them. The two engines report on their own, so a state
// seen at one end does not show that the other has reached it: Alice's side is awaited with pump,
// Bob's with the wait methods of `peer`.
class SipCallsTest : public SipSession {
protected:
    // The override replaces the base TearDown, so that has to be called here, and it comes last:
    // Alice's client is dropped and the peer program stopped while what the base class owns is
    // still up.
    void TearDown() override {
        client.reset();
        peer.stop();
        SipSession::TearDown();
    }

    // The records folder lies in the test's folder.
    void startEngine(const std::string& extra = "") {
        // The qualified name matters: this method hides the base one, and an unqualified call
        // would pick this method again. `extra` follows the homePath line as it is, so it has to
        // bring its own indentation and line ends.
        SipSession::startEngine(sipYaml("  homePath: " + folder + "\n" + extra));
    }

    // A failed ASSERT leaves only this helper. The test body runs on with the failure recorded,
    // and its next wait on Bob is then likely to fail too.
    void startBob() {
        ASSERT_TRUE(peer.start(folder + "/peer.log")) << peer.lastError() << peer.log();
        ASSERT_TRUE(peer.signIn("bob", "talvano.test", bobPassword, route())) << peer.lastError() << peer.log();
    }

    // Bob's id of the call that rings him, after the `before` calls that rang him earlier.
    std::string bobsIncomingCall(std::size_t before = 0) {
        // Thanks to the short circuit only events of the right slot raise `seen`. With `before` 0
        // the first such event ends the wait; with 1 the first gives 1 > 1, which is false, and
        // the second gives 2 > 1.
        std::size_t seen = 0;
        if (!peer.waitFor([&](const SipPeer::Event& e) {
                return e.slot == "incomingCallWithMedia" && ++seen > before;
            }))
            return {};
        // The index counts from zero, so `before` itself names the first call after the skipped
        // ones. A wait that ends without a match has already returned an empty string, which
        // callers treat as no call.
        return peer.eventsOf("incomingCallWithMedia").at(before).args[1].get<std::string>();
    }

    // Waits until the call's details report RTP packets both ways (the stack's call statistics).
    bool rtpFlowsBothWays(const std::string& id) {
        // Details are fetched afresh on each try, as the counters grow while pump runs. The
        // leading "0" lets an absent or empty value read as 0 where stoll would throw, and does
        // not change a real one: "0152" is still 152 in base ten.
        return pump([&] {
            auto details = client->callDetails(id);
            return std::stoll("0" + details["AUDIO_PACKETS_SENT"]) > 0 &&
                   std::stoll("0" + details["AUDIO_PACKETS_RECEIVED"]) > 0;
        });
    }

    // Alice calls Bob, Bob answers: Alice's and Bob's ids of the talking call.
    std::pair<std::string, std::string> aliceCallsBob() {
        // Counted before the call is placed, so that Bob's id is taken from the new call and not
        // an earlier one in the same test. The recording test calls twice: its second round starts
        // with 1 here.
        std::size_t before = peer.eventsOf("incomingCallWithMedia").size();
        std::string id = client->place("sip:bob@talvano.test");
        std::string bobs = bobsIncomingCall(before);
        // The order of the conditions is the order of the call: the accept is sent only when both
        // ids are there, and the talking state is awaited on both ends after it. Any failure gives
        // two empty ids, so a test needs to check only the first.
        if (id.empty() || bobs.empty() || peer.request({{"cmd", "accept"}, {"call", bobs}}) != true ||
            !pump([&] { return callReached(id, "CURRENT"); }) || !peer.waitForState(bobs, "CURRENT"))
            return {};
        return {id, bobs};
    }

    // Returns whether the engine took the request, not whether the transfer worked; that arrives
    // later as transferSucceeded or transferFailed. The three string handles are released here
    // after the binding has returned, so a new early return in between would leak them.
    bool transfer(const std::string& callId, const std::string& target) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* call = lib.text(callId);
        auto* to = lib.text(target);
        bool ok = lib.parlokit_bindings_CallController_transfer__String_String_String(client->queue, account, call,
                                                                                      to) != 0;
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(call);
        lib.parlokit_std_string_release_handle(to);
        return ok;
    }

    // Takes "hold", "unhold" or "toggleRecording"; another name calls nothing and returns false.
    // The result only tells that the request was taken, so tests wait for the state or event that
    // follows. Recording has one toggle for both directions: the caller has to know whether it is
    // on.
    bool operation(const char* name, const std::string& callId) {
        auto& lib = client->lib;
        auto* account = lib.text("talvano");
        auto* call = lib.text(callId);
        uint8_t ok = 0;
        if (std::string(name) == "hold")
            ok = lib.parlokit_bindings_CallController_hold__String_String(client->queue, account, call);
        else if (std::string(name) == "unhold")
            ok = lib.parlokit_bindings_CallController_unhold__String_String(client->queue, account, call);
        else if (std::string(name) == "toggleRecording")
            ok = lib.parlokit_bindings_CallController_toggleRecording__String_String(client->queue, account, call);
        lib.parlokit_std_string_release_handle(account);
        lib.parlokit_std_string_release_handle(call);
        return ok != 0;
    }

    // Bob lives in another process, so tests see him only through replies to requests and the
    // events he reports.
    SipPeer peer;
};

TEST_F(SipCallsTest, TwoEnginesCallHoldAndHangUpThroughTheRegistrar) {
    startEngine();
    signInAlice();
    startBob();

    std::string id = client->place("sip:bob@talvano.test");
    ASSERT_FALSE(id.empty());
    std::string bobs = bobsIncomingCall();
    ASSERT_FALSE(bobs.empty()) << peer.log() << registrar.process.log();
    // rfind with position 0 can match only at the start, so this is a prefix test: whatever
    // follows the address in the caller's URI is accepted.
    EXPECT_EQ(peer.eventsOf("incomingCallWithMedia").back().args[2].get<std::string>().rfind("sip:alice@talvano.test", 0),
              0u);
    // Bob answers only after Alice has seen RINGING. An earlier answer could let her skip that
    // state, and the full list compared at the end would differ.
    ASSERT_TRUE(pump([&] { return callReached(id, "RINGING"); }));
    ASSERT_EQ(peer.request({{"cmd", "accept"}, {"call", bobs}}), true) << peer.lastError();
    ASSERT_TRUE(pump([&] { return callReached(id, "CURRENT"); }));
    ASSERT_TRUE(peer.waitForState(bobs, "CURRENT"));

    EXPECT_TRUE(operation("hold", id));
    ASSERT_TRUE(pump([&] { return callReached(id, "HOLD"); }));
    EXPECT_TRUE(peer.waitForSlot("peerHold")) << "bob is told he is held";
    EXPECT_TRUE(operation("unhold", id));
    // CURRENT was already reached when Bob answered, so callReached alone would prove nothing for
    // it. The last state has to be CURRENT again, with UNHOLD passed on the way.
    ASSERT_TRUE(pump([&] { return client->statesOf(id).back() == "CURRENT" && callReached(id, "UNHOLD"); }));

    ASSERT_EQ(peer.request({{"cmd", "hangUp"}, {"call", bobs}}), true);
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    // The lists are compared whole, so an extra, repeated or missing state fails. Resuming gives
    // two states, UNHOLD and then CURRENT.
    EXPECT_EQ(client->statesOf(id), (std::vector<std::string>{"CONNECTING", "RINGING", "CURRENT", "HOLD", "UNHOLD",
                                                               "CURRENT", "HANGUP", "OVER"}));
    ASSERT_TRUE(peer.waitForState(bobs, "OVER"));
    // Bob's list has no HOLD: being held by the other end reaches him as the peerHold event and
    // leaves his own call state at CURRENT.
    EXPECT_EQ(peer.statesOf(bobs), (std::vector<std::string>{"INCOMING", "CONNECTING", "CURRENT", "HANGUP", "OVER"}));
}

TEST_F(SipCallsTest, ACallTheOtherEngineDeclinesEndsOnBothSides) {
    startEngine();
    signInAlice();
    startBob();
    std::string id = client->place("sip:bob@talvano.test");
    std::string bobs = bobsIncomingCall();
    ASSERT_FALSE(bobs.empty()) << peer.log();
    ASSERT_TRUE(peer.waitForState(bobs, "INCOMING"));
    ASSERT_TRUE(pump([&] { return callReached(id, "RINGING"); }));
    // The same hangUp command that ends a talking call refuses one that still rings. Bob therefore
    // goes from INCOMING straight to HANGUP, without CONNECTING or CURRENT.
    ASSERT_EQ(peer.request({{"cmd", "hangUp"}, {"call", bobs}}), true) << peer.lastError();
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(client->statesOf(id), (std::vector<std::string>{"CONNECTING", "RINGING", "HANGUP", "OVER"}));
    // The last state change carries the SIP status that ended the call; 603 is Decline, so Alice
    // can tell a refusal from a normal end.
    EXPECT_EQ(client->eventsOf("callStateChanged").back().args[3], 603);
    ASSERT_TRUE(peer.waitForState(bobs, "OVER"));
    EXPECT_EQ(peer.statesOf(bobs), (std::vector<std::string>{"INCOMING", "HANGUP", "OVER"}));
}

TEST_F(SipCallsTest, TwoEnginesExchangeTextMessages) {
    startEngine();
    signInAlice();
    startBob();

    EXPECT_NE(sendTextMessage("sip:bob@talvano.test", {{"text/plain", "hello bob"}}), 0u);
    ASSERT_TRUE(peer.waitForSlot("incomingAccountMessage")) << peer.log();
    auto atBob = peer.eventsOf("incomingAccountMessage")[0];
    EXPECT_EQ(atBob.args[1], "sip:alice@talvano.test");
    // The nested braces build a JSON object from content type to body, not a list, so the
    // comparison also fails if the engine adds another part.
    EXPECT_EQ(atBob.args[3], (json{{"text/plain", "hello bob"}}));

    // The way back uses a content type other than plain text. Its body looks like JSON but has to
    // arrive as the same string, neither parsed nor reformatted.
    EXPECT_NE(peer.request({{"cmd", "message"},
                            {"to", "sip:alice@talvano.test"},
                            {"content", {{"application/file-transfer", "{\"offer\":1}"}}}}),
              0);
    ASSERT_TRUE(pump([&] { return client->seen("incomingAccountMessage"); }));
    auto atAlice = client->eventsOf("incomingAccountMessage")[0];
    EXPECT_EQ(atAlice.args[1], "sip:bob@talvano.test");
    EXPECT_EQ(atAlice.args[3], (json{{"application/file-transfer", "{\"offer\":1}"}}));
}

TEST_F(SipCallsTest, RtpFlowsBothWaysBetweenTwoEnginesAndWithAnEchoingFarEnd) {
    startEngine();
    signInAlice();
    startBob();
    auto [id, bobs] = aliceCallsBob();
    ASSERT_FALSE(id.empty()) << peer.log();
    EXPECT_TRUE(rtpFlowsBothWays(id)) << client->callDetails(id)["AUDIO_PACKETS_RECEIVED"];
    // A lambda and not a stored value, because every call asks Bob's engine again; the pump below
    // would otherwise look at the same old counter until it gave up.
    auto bobsDetails = [&] { return peer.request({{"cmd", "details"}, {"call", bobs}}); };
    ASSERT_TRUE(pump([&] { return std::stoll("0" + bobsDetails().value("AUDIO_PACKETS_RECEIVED", std::string())) > 0; }))
        << bobsDetails().dump();
    EXPECT_GT(std::stoll("0" + bobsDetails().value("AUDIO_PACKETS_SENT", std::string())), 0);
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(peer.waitForState(bobs, "OVER"));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));

    // SIPp sends back what it gets: both counts move only when our RTP reaches it and its comes back
    int mediaPort = freeSippMediaPort();
    ASSERT_TRUE(startSipp("uas_answer_bye.xml", "", {"-mp", std::to_string(mediaPort), "-rtp_echo"}));
    std::string toUas = client->place("sip:uas@talvano.test");
    ASSERT_TRUE(pump([&] { return callReached(toUas, "CURRENT"); }));
    EXPECT_TRUE(rtpFlowsBothWays(toUas)) << farEnd.log();
    // The test sends no hangUp for this call: the end comes from SIPp's scenario. SIPp's exit code
    // 0 then confirms that its side of the dialogue ran as written.
    ASSERT_TRUE(pump([&] { return callReached(toUas, "OVER"); }));
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
}

TEST_F(SipCallsTest, CallDetailsCarryEveryKeyTheCallRecordReads) {
    startEngine();
    signInAlice();
    startBob();
    auto [id, bobs] = aliceCallsBob();
    ASSERT_FALSE(id.empty());
    auto details = client->callDetails(id);
    // This loop has to run before the lookups below: count leaves the map alone, while operator[]
    // adds an empty entry for a missing key and would make the key look present.
    for (const char* key : {"CALL_ID", "CALL_STATE", "CALL_TYPE", "VIDEO_SOURCE", "VIDEO_MUTED", "IS_A_C_D",
                            "GROUP_ID_A_C_D", "AUDIO_MUTED", "AUDIO_PLAYING", "AUDIO_ONLY", "TRANSFERRING",
                            "AUDIO_CODEC", "PEER_NUMBER", "ACCOUNTID", "CONF_ID", "IS_VIDEO_RECEIVING",
                            "DESKTOP_SHARING", "IS_RECORDING"})
        EXPECT_TRUE(details.count(key)) << key;
    EXPECT_EQ(details["GROUP_ID_A_C_D"], "-1");
    EXPECT_EQ(details["PEER_NUMBER"], "bob");
    EXPECT_EQ(details["AUDIO_CODEC"], "opus") << "both ends offer Opus first";
    EXPECT_EQ(details["TRANSFERRING"], "false");
    EXPECT_EQ(details["IS_RECORDING"], "false");
    auto atBob = peer.request({{"cmd", "details"}, {"call", bobs}});
    EXPECT_EQ(atBob["PEER_NUMBER"], "alice");
    EXPECT_EQ(atBob["CALL_TYPE"], "0");
    EXPECT_EQ(atBob["CALL_STATE"], "CURRENT");
}

TEST_F(SipCallsTest, CallsTheFarEndDoesNotTakeEndWithTheirStatesInOrder) {
    // One round per way a call can fail. An empty `status` means that no SIPp is started and the
    // refusal comes from the SIP server, which is why that row has no RINGING. `code` is the
    // status expected with the last state change.
    struct Case {
        const char* name;
        std::string status, reason, user;
        std::vector<std::string> states;
        int code;
    } cases[] = {
        {"busy", "486", "Busy Here", "uas", {"CONNECTING", "RINGING", "PEER_BUSY", "OVER"}, 486},
        {"declined", "603", "Decline", "uas", {"CONNECTING", "RINGING", "HANGUP", "OVER"}, 603},
        {"no answer", "480", "Temporarily Unavailable", "uas", {"CONNECTING", "RINGING", "FAILURE", "OVER"}, 480},
        {"unknown user", "", "", "nobody", {"CONNECTING", "FAILURE", "OVER"}, 404},
    };
    startEngine();
    signInAlice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.status.empty()) {
            // SIPp reads a response's status when it loads the scenario: the status goes into the file
            std::string scenario = fileText(sippFixture("uas_refuse.xml"));
            // 17 is the length of "@STATUS@ @REASON@": 8 + 1 + 8. The first row turns it into "486
            // Busy Here". If the fixture loses this text, find returns npos and replace throws, so
            // the test cannot go on with an unfilled scenario.
            scenario.replace(scenario.find("@STATUS@ @REASON@"), 17, c.status + " " + c.reason);
            // The stream is a temporary, closed at the end of this statement, so the scenario is
            // fully on disk before SIPp loads it.
            std::ofstream(folder + "/refuse.xml") << scenario;
            ASSERT_TRUE(startSipp(folder + "/refuse.xml", ""));
        }
        // Each round starts with no events, so the last callStateChanged read below belongs to
        // this round's call.
        client->clearEvents();
        std::string id = client->place("sip:" + c.user + "@talvano.test");
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); })) << registrar.process.log();
        EXPECT_EQ(client->statesOf(id), c.states);
        auto events = client->eventsOf("callStateChanged");
        EXPECT_EQ(events.back().args[3], c.code);
        // SIPp has to be finished before the next round starts another one through the same
        // `farEnd`.
        if (!c.status.empty()) {
            EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
        }
    }
}

TEST_F(SipCallsTest, BlindTransferHandsTheFarEndToAThirdPartyAndEndsOurCall) {
    ASSERT_TRUE(startSipp("uas_answer_bye.xml", ""));
    startEngine();
    signInAlice();
    startBob();
    auto [id, bobs] = aliceCallsBob();
    ASSERT_FALSE(id.empty()) << peer.log();

    ASSERT_TRUE(rtpFlowsBothWays(id)) << "a talking call is transferred";
    // An id without a call is refused by the return value, and the real call can still be
    // transferred right after it.
    EXPECT_FALSE(transfer("no-such-call", "sip:uas@talvano.test"));
    ASSERT_TRUE(transfer(id, "sip:uas@talvano.test"));
    // Read with no wait in between: the flag has to be set by the request itself, before any
    // answer from Bob.
    EXPECT_EQ(client->callDetails(id)["TRANSFERRING"], "true");
    // Waiting for either outcome lets a failed transfer end the wait at once; the checks below
    // then tell which of the two it was.
    ASSERT_TRUE(pump([&] { return client->seen("transferSucceeded") || client->seen("transferFailed"); }))
        << peer.log();
    ASSERT_TRUE(client->seen("transferSucceeded")) << farEnd.log() << registrar.process.log();
    EXPECT_FALSE(client->seen("transferFailed"));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    EXPECT_EQ(client->statesOf(id).back(), "OVER");

    // Bob's engine placed the call to the third party itself; SIPp ends it
    ASSERT_TRUE(peer.waitFor([&](const SipPeer::Event& e) {
        return e.slot == "callStateChanged" && e.args[1] != bobs && e.args[2] == "CURRENT";
    })) << peer.log();
    ASSERT_TRUE(peer.waitForState(bobs, "OVER"));
    EXPECT_EQ(farEnd.waitExit(8000), 0) << farEnd.log();
}

TEST_F(SipCallsTest, ATransferTheThirdPartyRefusesIsReportedAndTheCallGoesOn) {
    startEngine();
    signInAlice();
    startBob();
    auto [id, bobs] = aliceCallsBob();
    ASSERT_FALSE(id.empty()) << peer.log();
    ASSERT_TRUE(transfer(id, "sip:nobody@talvano.test"));
    ASSERT_TRUE(pump([&] { return client->seen("transferSucceeded") || client->seen("transferFailed"); }, 15000))
        << peer.log();
    EXPECT_TRUE(client->seen("transferFailed"));
    // After a refused transfer Alice's call has to be as usable as before: no HANGUP among its
    // states, the flag back to "false", and a hangUp that still finds the call.
    EXPECT_FALSE(callReached(id, "HANGUP"));
    EXPECT_EQ(client->callDetails(id)["TRANSFERRING"], "false");
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
}

TEST_F(SipCallsTest, RecordingWritesTheCallIntoTheRecordsFolder) {
    startEngine();
    signInAlice();
    startBob();
    auto [id, bobs] = aliceCallsBob();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(rtpFlowsBothWays(id));
    ASSERT_TRUE(operation("toggleRecording", id));
    ASSERT_TRUE(pump([&] { return client->seen("recordPlaybackFilepath"); }));
    // Read without a further wait, so the test also requires that the state change is reported no
    // later than the file path.
    auto started = client->eventsOf("recordingStateChanged");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args, (json{id, 1}));
    std::filesystem::path file = client->eventsOf("recordPlaybackFilepath")[0].args[1].get<std::string>();
    EXPECT_EQ(file.parent_path(), std::filesystem::path(folder) / "Music" / "vpbx-records");
    EXPECT_EQ(file.extension(), ".wav");
    EXPECT_EQ(client->callDetails(id)["IS_RECORDING"], "true");

    // a second of talk, a pause, a fifth of a second more, then the call ends
    auto received = [&] { return std::stoll("0" + client->callDetails(id)["AUDIO_PACKETS_RECEIVED"]); };
    long long before = received();
    // 50 packets of 20 ms are one second. Counting packets instead of sleeping ties the length to
    // audio that really arrived.
    ASSERT_TRUE(pump([&] { return received() > before + 50; }));
    ASSERT_TRUE(operation("toggleRecording", id));
    ASSERT_TRUE(pump([&] { return client->eventsOf("recordingStateChanged").size() == 2; }));
    EXPECT_EQ(client->eventsOf("recordingStateChanged")[1].args, (json{id, 0}));
    EXPECT_EQ(client->callDetails(id)["IS_RECORDING"], "false");
    ASSERT_TRUE(operation("toggleRecording", id));
    ASSERT_TRUE(pump([&] { return client->eventsOf("recordPlaybackFilepath").size() == 2; }));
    EXPECT_EQ(client->eventsOf("recordPlaybackFilepath")[1].args[1], file.string()) << "one file per call";
    // Packets keep coming while the recording is paused, so the count is taken again; with the old
    // one the next wait could end at once. Ten more packets are 0.2 s.
    before = received();
    ASSERT_TRUE(pump([&] { return received() > before + 10; }));
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(pump([&] { return callReached(id, "OVER"); }));
    // The call was hung up with the recording still on and no third toggle, so this last "off" has
    // to come from the engine.
    ASSERT_EQ(client->eventsOf("recordingStateChanged").back().args, (json{id, 0})) << "the end stops the recording";
    ASSERT_TRUE(std::filesystem::exists(file));
    // both parts are in the file: its length (data bytes over bytes per second) covers the first second
    std::string wav = fileText(file);
    // 44 bytes is the size of a plain WAV header. The check keeps the reads at offset 28 inside
    // the string and stops the unsigned subtraction below from wrapping on a shorter file.
    ASSERT_GE(wav.size(), 44u);
    // WAV numbers are little-endian. The cast to unsigned char keeps bytes from 0x80 up from being
    // sign-extended into the higher bits. Bytes 00 77 01 00 give 0x17700, which is 96000.
    auto le32 = [&](std::size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(wav[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    ASSERT_GT(le32(28), 0u);
    // Offset 28 holds the bytes per second, checked above because it is the divisor. At 96000, a
    // file with 115200 data bytes lasts 1.2 s, about what 50 and 10 packets add up to; the second
    // part alone would give about 0.2 s.
    double seconds = static_cast<double>(wav.size() - 44) / le32(28);
    EXPECT_GT(seconds, 1.0) << "the second part replaced the first";

    // a call nobody recorded leaves nothing behind
    ASSERT_TRUE(peer.waitForState(bobs, "OVER"));
    auto [second, bobsSecond] = aliceCallsBob();
    ASSERT_FALSE(second.empty());
    EXPECT_TRUE(client->hangUp(second));
    ASSERT_TRUE(pump([&] { return callReached(second, "OVER"); }));
    ASSERT_TRUE(peer.waitForState(bobsSecond, "OVER"));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        files.push_back(entry.path());
    // The folder is compared as a whole: exactly the first call's file, so an empty file left by
    // the second call would fail as well.
    EXPECT_EQ(files, std::vector<std::filesystem::path>{file});
}

TEST_F(SipCallsTest, AMuteRequestIsAnsweredByAudioMuted) {
    startEngine();
    signInAlice();
    startBob();
    auto [id, bobs] = aliceCallsBob();
    ASSERT_FALSE(id.empty());
    auto media = audioMedia(false);
    media[0]["MUTED"] = "true";
    ASSERT_TRUE(requestMediaChange(id, media));
    ASSERT_TRUE(pump([&] { return client->seen("audioMuted"); }));
    EXPECT_EQ(client->eventsOf("audioMuted")[0].args, (json{id, true}));
    // Not awaited: the negotiation status has to be there by the time audioMuted has been seen.
    ASSERT_TRUE(client->seen("mediaNegotiationStatus"));
    EXPECT_EQ(client->eventsOf("mediaNegotiationStatus")[0].args[0], id);
    EXPECT_EQ(client->callDetails(id)["AUDIO_MUTED"], "true");

    // the same list again changes nothing: no second audioMuted
    ASSERT_TRUE(requestMediaChange(id, media));
    // An unchanged list is still answered with a negotiation status. Waiting for that answer gives
    // the check below its meaning: the request has been handled, and the audioMuted count is still
    // 1.
    ASSERT_TRUE(pump([&] { return client->eventsOf("mediaNegotiationStatus").size() == 2; }));
    EXPECT_EQ(client->eventsOf("audioMuted").size(), 1u);

    media[0]["MUTED"] = "false";
    ASSERT_TRUE(requestMediaChange(id, media));
    ASSERT_TRUE(pump([&] { return client->eventsOf("audioMuted").size() == 2; }));
    EXPECT_EQ(client->eventsOf("audioMuted")[1].args, (json{id, false}));
    EXPECT_EQ(client->callDetails(id)["AUDIO_MUTED"], "false");
    EXPECT_FALSE(requestMediaChange("no-such-call", media));
}

TEST_F(SipCallsTest, AnsweringASecondCallHoldsTheCurrentOne) {
    startEngine();
    signInAlice();
    startBob();
    auto [first, bobs] = aliceCallsBob();
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(startSipp("uac_call.xml", "alice"));
    ASSERT_TRUE(pump([&] { return client->seen("incomingCallWithMedia"); })) << registrar.process.log();
    // Index 0 is SIPp's call: the one with Bob was placed by Alice, so it raised no incoming event
    // at her end.
    std::string second = client->eventsOf("incomingCallWithMedia")[0].args[1];
    ASSERT_TRUE(pump([&] { return callReached(second, "INCOMING"); }));
    EXPECT_FALSE(callReached(first, "HOLD")) << "a ringing call holds nothing";
    EXPECT_TRUE(client->accept(second));
    ASSERT_TRUE(pump([&] { return callReached(second, "CURRENT"); }));
    // No hold was requested: accepting the second call is what puts the first on hold, and Bob is
    // told just as with a hold by hand.
    ASSERT_TRUE(pump([&] { return callReached(first, "HOLD"); }));
    EXPECT_TRUE(peer.waitForSlot("peerHold")) << "bob hears that he is held";
    ASSERT_TRUE(pump([&] { return callReached(second, "OVER"); }));
    EXPECT_EQ(farEnd.waitExit(5000), 0) << farEnd.log();
    // The end of the second call does not resume the first; it stays on hold until someone asks
    // for unhold.
    EXPECT_EQ(client->statesOf(first).back(), "HOLD");
}

} // namespace

} // namespace parlotest
