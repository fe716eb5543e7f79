/*
 * Plays calls against scripted far ends and compares the exact order of states that the client
 * records. A call is placed or arrives, an operation is requested through an entry point, and the
 * result appears when the client is pumped and the queued events are delivered. Tests therefore
 * wait with pumpUntil before they read statesOf, eventsOf or the call details. The last test uses
 * an engine with a home folder of its own, because it writes real recordings to disk.
 */
#include "parlo_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace parlotest;
using json = nlohmann::json;

namespace {
using States = std::vector<std::string>;
} // namespace

TEST_F(SessionTest, EachFarEndScriptGivesItsStateSequence) {
    // The states are compared as a whole list, so a repeated, extra or swapped state fails the
    // case just as a lacking one does.
    struct Case {
        const char* destination;
        States states;
        // Taken from the last state event, the one for OVER. A call that was answered and then
        // ended normally gives 0, while a busy far end gives 486.
        int32_t finalCode;
    };
    const std::vector<Case> cases{
        {"sip:busy@demo.example", {"CONNECTING", "PEER_BUSY", "OVER"}, 486},
        {"sip:silent@demo.example", {"CONNECTING", "RINGING", "FAILURE", "OVER"}, 480},
        {"sip:broken@demo.example", {"CONNECTING", "FAILURE", "OVER"}, 404},
        {"sip:refuser@demo.example", {"CONNECTING", "RINGING", "HANGUP", "OVER"}, 603},
        {"sip:short@demo.example", {"CONNECTING", "RINGING", "CURRENT", "HANGUP", "OVER"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        // The calls run one after another in the same session, so each case also depends on the
        // one before having ended completely.
        std::string id = client->place(c.destination);
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(client->pumpUntil([&] { return ended(id); }));
        EXPECT_EQ(client->statesOf(id), c.states);
        EXPECT_EQ(client->eventsOf("callStateChanged").back().args[3], c.finalCode);
        EXPECT_TRUE(client
                        ->stringList([&] {
                            // The lambda allows the account text to be released before the list is
                            // handed on to be read.
                            auto* account = lib().text("talvano");
                            auto* list = lib().parlokit_bindings_CallController_getCallList__String(
                                client->queue, account);
                            lib().parlokit_std_string_release_handle(account);
                            return list;
                        }())
                        .empty());
    }
}

TEST_F(SessionTest, AnAnsweredCallReadsAsTheCallRecordExpectsAndHangsUp) {
    std::string id = talkingCall("sip:100@demo.example");
    auto details = client->callDetails(id);
    EXPECT_EQ(details["CALL_ID"], id);
    EXPECT_EQ(details["CALL_STATE"], "CURRENT");
    // An outgoing call reads "1"; the incoming call in a later test reads "0".
    EXPECT_EQ(details["CALL_TYPE"], "1");
    EXPECT_EQ(details["PEER_NUMBER"], "100");
    EXPECT_EQ(details["ACCOUNTID"], "talvano");
    EXPECT_EQ(details["AUDIO_PLAYING"], "true");
    EXPECT_EQ(details["DESKTOP_SHARING"], "none");
    // A call outside a conference has no such key at all, rather than an empty value.
    EXPECT_EQ(details.count("GROUP_ID_A_C_D"), 0u);
    EXPECT_EQ(client->statesOf(id), (States{"CONNECTING", "RINGING", "CURRENT"}));

    EXPECT_TRUE(client->hangUp(id));
    // Repeating the request is refused, and the state list below still shows a single HANGUP.
    EXPECT_FALSE(client->hangUp(id)); // already ending
    ASSERT_TRUE(client->pumpUntil([&] { return ended(id); }));
    EXPECT_EQ(client->statesOf(id), (States{"CONNECTING", "RINGING", "CURRENT", "HANGUP", "OVER"}));
}

TEST_F(SessionTest, AnIncomingCallRingsAndIsAnsweredWithItsOwnMedia) {
    char* raw = lib().parlosim_incoming_call("sip:200@demo.example", 0);
    // The id is copied before the raw text goes back through the simulator's own free function,
    // and raw must not be used after that.
    std::string id = raw;
    lib().parlosim_free(raw);
    ASSERT_FALSE(id.empty());
    // Waits for the first state, so that the later predicates may call back() on a list that is
    // not empty.
    ASSERT_TRUE(client->pumpUntil([&] { return !client->statesOf(id).empty(); }));
    auto incoming = client->eventsOf("incomingCallWithMedia");
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].args[1], id);
    EXPECT_EQ(incoming[0].args[2], "sip:200@demo.example");
    // The fourth argument is a list of media maps, so [3][0] is the first medium offered.
    EXPECT_EQ(incoming[0].args[3][0]["MEDIA_TYPE"], "MEDIA_TYPE_AUDIO");
    EXPECT_EQ(client->callDetails(id)["CALL_TYPE"], "0");

    EXPECT_TRUE(client->accept(id));
    ASSERT_TRUE(client->pumpUntil([&] { return client->statesOf(id).back() == "CURRENT"; }));
    // An incoming call starts with INCOMING and has no RINGING state, unlike a call that was
    // placed.
    EXPECT_EQ(client->statesOf(id), (States{"INCOMING", "CONNECTING", "CURRENT"}));

    // Here the far end ends the call, so the client has to reach the end without a request of its
    // own.
    EXPECT_TRUE(lib().parlosim_far_end(id.c_str(), "hangUp"));
    ASSERT_TRUE(client->pumpUntil([&] { return ended(id); }));
}

TEST_F(SessionTest, RejectingAnIncomingCallEndsIt) {
    char* raw = lib().parlosim_incoming_call("sip:201@demo.example", 1);
    std::string id = raw;
    lib().parlosim_free(raw);
    // Hung up before anything was pumped. INCOMING still comes first in the list because its event
    // was queued ahead of the HANGUP.
    EXPECT_TRUE(client->hangUp(id));
    ASSERT_TRUE(client->pumpUntil([&] { return ended(id); }));
    EXPECT_EQ(client->statesOf(id), (States{"INCOMING", "HANGUP", "OVER"}));
}

TEST_F(SessionTest, HoldMuteRecordAndTransferAreAnswered) {
    std::string id = talkingCall("sip:100@demo.example");
    auto* account = lib().text("talvano");
    auto* call = lib().text(id);
    auto q = client->queue;

    EXPECT_TRUE(lib().parlokit_bindings_CallController_hold__String_String(q, account, call));
    ASSERT_TRUE(client->pumpUntil([&] { return client->statesOf(id).back() == "HOLD"; }));
    EXPECT_TRUE(lib().parlokit_bindings_CallController_unhold__String_String(q, account, call));
    // Four states are recorded up to HOLD, and unhold adds two, UNHOLD and CURRENT, which makes
    // six.
    ASSERT_TRUE(client->pumpUntil([&] { return client->statesOf(id).size() == 6; }));
    EXPECT_EQ(client->statesOf(id),
              (States{"CONNECTING", "RINGING", "CURRENT", "HOLD", "UNHOLD", "CURRENT"}));

    // The current media list is read, changed in one field and sent back whole, so the request
    // keeps the other fields as the engine gave them.
    auto media = client->mediaList(id);
    media[0]["MUTED"] = "true";
    auto* list = client->toNative(media);
    EXPECT_TRUE(
        lib()
            .parlokit_bindings_CallController_requestMediaChange__String_String_ListOf_bindingsMapOf_String_to_String(
                q, account, call, list));
    lib().parlokit_bindings_ListOf_bindingsMapOf_String_to_String_release_handle(list);
    // Accepting the request is not yet the change. The mute shows after the event has been pumped,
    // and then in the negotiated media, in the event and in the call details.
    ASSERT_TRUE(client->pumpUntil([&] { return client->seen("audioMuted"); }));
    EXPECT_EQ(client->eventsOf("mediaNegotiationStatus").back().args[2][0]["MUTED"], "true");
    EXPECT_EQ(client->eventsOf("audioMuted").back().args, json({id, true}));
    EXPECT_EQ(client->callDetails(id)["AUDIO_MUTED"], "true");

    EXPECT_TRUE(lib().parlokit_bindings_CallController_toggleRecording__String_String(q, account, call));
    EXPECT_EQ(client->callDetails(id)["IS_RECORDING"], "true");
    auto* label = lib().text("audio_0");
    // The last argument 0 turns the receiver off, which shows as AUDIO_PLAYING "false", while the
    // call itself goes on.
    lib().parlokit_bindings_CallController_controlRTPReceiver__String_String_String_Boolean(q, account, call,
                                                                                            label, 0);
    lib().parlokit_std_string_release_handle(label);
    EXPECT_EQ(client->callDetails(id)["AUDIO_PLAYING"], "false");

    auto* keys = lib().text("5");
    lib().parlokit_bindings_CallController_playDTMF__String(q, keys);
    lib().parlokit_std_string_release_handle(keys);
    // DTMF is sent without a call id, so the journal is what shows which call it went to. It is
    // read at once, because any later operation could add a newer last entry.
    json last = lib().journal().back();
    EXPECT_EQ(last["op"], "CallController.playDTMF");
    EXPECT_EQ(last["args"]["callId"], id);

    auto* target = lib().text("sip:300@demo.example");
    EXPECT_TRUE(
        lib().parlokit_bindings_CallController_transfer__String_String_String(q, account, call, target));
    lib().parlokit_std_string_release_handle(target);
    ASSERT_TRUE(client->pumpUntil([&] { return ended(id); }));
    EXPECT_TRUE(client->seen("transferSucceeded"));
    // The state before the last one: a successful transfer ends the call by way of HANGUP and not
    // FAILURE.
    EXPECT_EQ(client->statesOf(id).end()[-2], "HANGUP");
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(call);
}

// An unknown id gives 0 for an operation and an empty map for a query.
TEST_F(SessionTest, OperationsOnUnknownCallsFailWithoutEvents) {
    auto* account = lib().text("talvano");
    auto* call = lib().text("no-such-call");
    EXPECT_EQ(lib().parlokit_bindings_CallController_hangUp__String_String(client->queue, account, call), 0);
    EXPECT_TRUE(client
                    ->stringMap(lib().parlokit_bindings_CallController_getCallDetails__String_String(
                        client->queue, account, call))
                    .empty());
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(call);
    // Pumps for a while so that a late event would be caught. The check below also needs a session
    // that starts with no events left over from its registration.
    client->pumpFor(200);
    EXPECT_TRUE(client->events().empty());
}

// WHEN a second call is answered during a call THEN the first goes on hold, as a SIP user
// agent does, and only the answered one talks.
TEST_F(SessionTest, AnsweringASecondCallPutsTheTalkingOneOnHold) {
    std::string first = talkingCall("sip:100@demo.example");
    char* raw = lib().parlosim_incoming_call("sip:200@demo.example", 0);
    std::string second = raw;
    lib().parlosim_free(raw);
    // The ringing has to be delivered first, because the next check is about the moment when both
    // calls exist and the second is not yet answered.
    ASSERT_TRUE(client->pumpUntil([&] { return !client->statesOf(second).empty(); }));
    EXPECT_EQ(client->statesOf(first).back(), "CURRENT") << "ringing alone holds nothing";

    EXPECT_TRUE(client->accept(second));
    // Both changes are tested together, so the wait does not depend on which of the two is
    // delivered first.
    ASSERT_TRUE(client->pumpUntil([&] {
        return client->statesOf(second).back() == "CURRENT" && client->statesOf(first).back() == "HOLD";
    }));
    EXPECT_EQ(client->callDetails(first)["CALL_STATE"], "HOLD");
    EXPECT_EQ(client->callDetails(second)["CALL_STATE"], "CURRENT");

    // Taking the first back is the user's own unhold.
    auto* account = lib().text("talvano");
    auto* call = lib().text(first);
    EXPECT_TRUE(lib().parlokit_bindings_CallController_unhold__String_String(client->queue, account, call));
    lib().parlokit_std_string_release_handle(account);
    lib().parlokit_std_string_release_handle(call);
    // The last state of the first call was HOLD, so a CURRENT at the end can come from nothing but
    // this unhold.
    ASSERT_TRUE(client->pumpUntil([&] { return client->statesOf(first).back() == "CURRENT"; }));
    for (const auto& id : {first, second}) {
        EXPECT_TRUE(client->hangUp(id));
    }
    ASSERT_TRUE(client->pumpUntil([&] { return ended(first) && ended(second); }));
}

namespace {
// mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
// buffer. On failure it returns null, which becomes an empty text that the caller checks for.
std::string freshHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "parlo-rec-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}
// Swaps the home path in a copy of the shared scenario. The old path must occur there, since
// replace throws when find has returned npos.
std::string withHome(const std::string& home) {
    std::string yaml = testScenario;
    const std::string old = "/tmp/parlo-home";
    yaml.replace(yaml.find(old), old.size(), home);
    return yaml;
}
} // namespace

// The records folder is made when missing; the file holds the tone for the recorded time,
// whether the recording is stopped or the call ends while it runs.
TEST_F(ParloTest, ARecordedCallLeavesAWaveFileOfTheRecordedTimeInTheRecordsFolder) {
    const std::string home = freshHome();
    ASSERT_FALSE(home.empty());
    const std::filesystem::path folder = std::filesystem::path(home) / "Music" / "vpbx-records";
    // The folder must not exist beforehand, otherwise the test could not show that recording makes
    // it.
    ASSERT_FALSE(std::filesystem::exists(folder));
    EngineClient engine(withHome(home));
    ASSERT_TRUE(engine.started);
    engine.registerAccount();
    ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("registrationStateChanged"); }));
    // One engine and one home serve both ways of ending a recording, first by a second toggle and
    // then by hanging up.
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped" : "ended while recording");
        // Drops the events of the first pass. Otherwise its recordPlaybackFilepath would satisfy
        // the wait of the second pass at once, with the old path.
        engine.clearEvents();
        const std::string id = engine.place("sip:100@demo.example");
        ASSERT_TRUE(engine.pumpUntil([&] {
            // A new call may have no state yet, so the list is checked for emptiness before back()
            // is used.
            auto s = engine.statesOf(id);
            return !s.empty() && s.back() == "CURRENT";
        }));
        auto* account = lib().text("talvano");
        auto* call = lib().text(id);
        EXPECT_TRUE(lib().parlokit_bindings_CallController_toggleRecording__String_String(engine.queue,
                                                                                          account, call));
        // The path is announced while the recording is running. The file is waited for separately,
        // after the recording has ended.
        ASSERT_TRUE(engine.pumpUntil([&] { return engine.seen("recordPlaybackFilepath"); }));
        const auto announced = engine.eventsOf("recordPlaybackFilepath").back().args;
        ASSERT_EQ(announced[0], id);
        const std::filesystem::path file = announced[1].get<std::string>();
        EXPECT_EQ(file.parent_path(), folder);
        EXPECT_EQ(file.extension(), ".wav");
        engine.pumpFor(1000);
        if (stopFirst) {
            EXPECT_TRUE(lib().parlokit_bindings_CallController_toggleRecording__String_String(engine.queue,
                                                                                              account, call));
        } else {
            EXPECT_TRUE(engine.hangUp(id));
        }
        lib().parlokit_std_string_release_handle(account);
        lib().parlokit_std_string_release_handle(call);
        ASSERT_TRUE(engine.pumpUntil([&] { return std::filesystem::exists(file); }));
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // Bytes 4 to 7 hold a size and are skipped; the format marks follow from byte 8.
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        // About a second of 8 kHz 16-bit samples.
        const auto samples = (bytes.size() - 44) / 2;
        // Allows 7600 to 10400 samples. There is more room above, because pumping until the path
        // is announced also falls into the recording.
        EXPECT_GE(samples, 8000u * 95 / 100);
        EXPECT_LE(samples, 8000u * 130 / 100);
        // In the other pass the hang-up has already happened and was what ended the recording.
        if (stopFirst) {
            EXPECT_TRUE(engine.hangUp(id));
        }
        ASSERT_TRUE(engine.pumpUntil([&] {
            auto s = engine.statesOf(id);
            return !s.empty() && s.back() == "OVER";
        }));
    }
    std::filesystem::remove_all(home);
}
