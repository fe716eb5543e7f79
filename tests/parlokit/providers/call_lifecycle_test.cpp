/*
 * Follows single calls from ringing to their end against the simulated engine and checks the call
 * record, the app-wide call lists and the talk clock. Calls start with placeCall or incomingCall,
 * and waitForState lets the engine carry them to the wanted state. Where a test needs a state text
 * the engine would not send at that point, emitEvent delivers it directly, so the record and the
 * engine's own call may differ for a while. The clock moves with timers.advance, which makes the
 * expected seconds exact. Each test registers the account before it touches a call.
 */
#include "engine_state_fixture.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/configuration_controller.h"
#include "parlokit/bindings/media_list_entries.h"
#include "parlokit/models/call_not_found_exception.h"
#include "parlokit/models/fixed_account.h"

#include "platform/parlo/parlosim.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using parlokit::AppCallState;
using parlokit::CallState;

namespace statetest {
namespace {

class CallLifecycleTest : public EngineStateTest {};

QStringList ids(std::initializer_list<QString> list) {
    return QStringList(list);
}

TEST_F(CallLifecycleTest, IncomingCallHeldAndHungUpKeepsTheSetsAndTheTalkClock) {
    startRegistered();
    std::vector<QStringList> incomingSeen;
    auto stream = container->notifier(parlokit::appCallStateProvider)
                      .incomingCallStream()
                      .listen([&](const QStringList& item) { incomingSeen.push_back(item); });

    const QString id = incomingCall(QStringLiteral("sip:200@demo.example"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitForState(id, CallState::incoming));
    // The four parts are the known calls, the conference id, the active calls and the incoming
    // calls not yet answered. An unanswered incoming call is in all three lists.
    EXPECT_EQ(app(), (AppCallState{ids({id}), std::nullopt, ids({id}), ids({id})}));
    EXPECT_EQ(call(id).callType, parlokit::CallType::incoming);
    EXPECT_FALSE(callNotifier(id).talkTimerRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !incomingSeen.empty(); }, 2000));
    // An item on the stream is a pair in list form: the call id first, then the caller's uri.
    EXPECT_EQ(incomingSeen.front(), ids({id, QStringLiteral("sip:200@demo.example")}));

    // Accepting goes straight to the controller, so the changes checked below come from the
    // engine's events. The call leaves the list of unanswered calls but stays active.
    ASSERT_TRUE(parlokit::CallController::acceptWithMedia(parlokit::fixedAccountId(), id,
                                                          parlokit::MediaListEntries::standard(false)));
    ASSERT_TRUE(waitForState(id, CallState::current));
    EXPECT_EQ(app(), (AppCallState{ids({id}), std::nullopt, ids({id}), {}}));
    EXPECT_EQ(call(id).sipStatus, 200);
    timers.advance(3s);
    EXPECT_EQ(call(id).talkSecs, 3);

    // The clock keeps running through hold and unhold.
    callNotifier(id).changeHold();
    ASSERT_TRUE(waitForState(id, CallState::hold));
    timers.advance(2s);
    // Held time counts as talk time: 3 seconds before the hold and 2 during it give 5, and the
    // second after the unhold makes 6.
    EXPECT_EQ(call(id).talkSecs, 5);
    EXPECT_EQ(app().activeCalls, ids({id}));
    callNotifier(id).changeHold();
    ASSERT_TRUE(waitForState(id, CallState::current));
    timers.advance(1s);
    EXPECT_EQ(call(id).talkSecs, 6);

    ASSERT_TRUE(farEnd(id, "hangUp"));
    ASSERT_TRUE(waitForState(id, CallState::over));
    // An ended call leaves the active list but stays among the known calls, so its record can
    // still be read.
    EXPECT_EQ(app(), (AppCallState{ids({id}), std::nullopt, {}, {}}));
    EXPECT_FALSE(callNotifier(id).talkTimerRunning());
    timers.advance(5s);
    EXPECT_EQ(call(id).talkSecs, 6) << "stopped, not reset";
}

TEST_F(CallLifecycleTest, OutgoingCallRingsTalksAndEndsAsTheEngineReports) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:300@demo.example"));
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitForState(id, CallState::ringing));
    // An outgoing call is active from ringing on, but it does not enter the fourth list, which
    // holds incoming calls only.
    EXPECT_EQ(app(), (AppCallState{ids({id}), std::nullopt, ids({id}), {}}));
    EXPECT_EQ(call(id).sipStatus, 180);
    EXPECT_EQ(call(id).peerNumber, QStringLiteral("300"));
    EXPECT_EQ(call(id).callType, parlokit::CallType::outgoing);
    ASSERT_TRUE(waitForState(id, CallState::current));
    ASSERT_TRUE(parlokit::CallController::hangUp(parlokit::fixedAccountId(), id));
    ASSERT_TRUE(waitForState(id, CallState::over));
    EXPECT_TRUE(app().activeCalls.isEmpty());
    EXPECT_EQ(app().calls, ids({id}));
}

TEST_F(CallLifecycleTest, TerminalTextsLeaveTheActiveSet) {
    startRegistered();
    // A busy far end: PEER_BUSY, then OVER.
    const QString busy = placeCall(QStringLiteral("sip:500@demo.example"));
    ASSERT_TRUE(waitForState(busy, CallState::over));
    EXPECT_TRUE(app().activeCalls.isEmpty());
    // The busy status stays in the record although OVER came after PEER_BUSY.
    EXPECT_EQ(call(busy).sipStatus, 486);

    // Each terminal text alone removes a live call, and a terminal text for a call not
    // active still clears the conference.
    for (const char* text : {"HANGUP", "FAILURE", "BUSY", "PEER_BUSY", "OVER"}) {
        SCOPED_TRACE(text);
        // A new call is placed for each text, so every pass starts with a live one and no text can
        // profit from the pass before.
        const QString id = placeCall(QStringLiteral("sip:301@demo.example"));
        ASSERT_TRUE(waitForState(id, CallState::ringing));
        // Only the app's state sees this text; the engine's own call is still ringing. The call
        // has to drop out of the active list but remain known.
        emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), text, 0});
        EXPECT_FALSE(app().activeCalls.contains(id));
        EXPECT_TRUE(app().calls.contains(id));
        // Ends the call in the engine as well, so that it is not left live during the next pass.
        // The return value is not used; the state check after settle is what counts.
        parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
        settle();
        ASSERT_EQ(call(id).callState, CallState::over);
    }
    // The id is taken because no conference is current at this point. It gives the terminal event
    // below something to clear, although the busy call left the active list long before.
    emitEvent("call", "conferenceCreated", {"talvano", "9999"});
    EXPECT_EQ(app().conferenceId, QStringLiteral("9999"));
    emitEvent("call", "callStateChanged", {"talvano", busy.toStdString(), "OVER", 0});
    EXPECT_EQ(app().conferenceId, std::nullopt);
}

TEST_F(CallLifecycleTest, TalkClockStopsAtAnotherStateAndNeverRestarts) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:302@demo.example"));
    ASSERT_TRUE(waitForState(id, CallState::current));
    timers.advance(2s);
    // INACTIVE stops the clock at 2 seconds. Coming back to CURRENT does not start it again, so
    // the 3 seconds added later are not counted. Hold and the two renegotiation texts of the next
    // test behave differently and leave it running.
    emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), "INACTIVE", 0});
    EXPECT_EQ(call(id).callState, CallState::inactive);
    emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), "CURRENT", 0});
    EXPECT_EQ(call(id).callState, CallState::current);
    EXPECT_FALSE(callNotifier(id).talkTimerRunning());
    timers.advance(3s);
    EXPECT_EQ(call(id).talkSecs, 2);
}

TEST_F(CallLifecycleTest, TalkClockRunsThroughRenegotiations) {
    startRegistered();
    for (const char* text : {"VIDEO_REINVITING", "AUDIO_REINVITING"}) {
        SCOPED_TRACE(text);
        const QString id = placeCall(QStringLiteral("sip:305@demo.example"));
        ASSERT_TRUE(waitForState(id, CallState::current));
        // Waiting for the state may already have moved the clock, so the expectation is relative:
        // 2 seconds during the renegotiation and 1 after it give before + 3.
        const int before = call(id).talkSecs;
        emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), text, 0});
        EXPECT_TRUE(callNotifier(id).talkTimerRunning());
        timers.advance(2s);
        emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), "CURRENT", 0});
        timers.advance(1s);
        EXPECT_EQ(call(id).talkSecs, before + 3);
        parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
        ASSERT_TRUE(waitForState(id, CallState::over));
        EXPECT_FALSE(callNotifier(id).talkTimerRunning());
    }
}

TEST_F(CallLifecycleTest, AnEmptyDetailsMapKeepsTheRecord) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:306@demo.example"));
    ASSERT_TRUE(waitForState(id, CallState::current));
    // Sets a flag that differs from a fresh record. If the event below rebuilt the record instead
    // of keeping it, the flag would be lost and the comparison would fail.
    callNotifier(id).toggleRecording();
    const parlokit::Call before = call(id);
    ASSERT_EQ(before.peerNumber, QStringLiteral("306"));
    // Has to come before the event, whose handling then meets an empty details map.
    parlosim_fault("emptyCallDetails", 1);
    emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), "HOLD", 42});
    EXPECT_EQ(lastResultOf("callStateChanged"), 0);
    // Built from the old record with just the two values that the event itself carries. Comparing
    // whole records catches a change in any other field, such as an emptied peerNumber.
    parlokit::Call expected = before;
    expected.callState = CallState::hold;
    expected.sipStatus = 42;
    EXPECT_EQ(call(id), expected);
}

TEST_F(CallLifecycleTest, EventsThatCannotBeAppliedChangeNothing) {
    startRegistered();
    // No account lists the id: its state cannot be made.
    emitEvent("call", "callStateChanged", {"talvano", "777", "RINGING", 180});
    EXPECT_EQ(lastResultOf("callStateChanged"), 255);
    // The whole app state is still the empty one, so the id was not added to any list before the
    // failure.
    EXPECT_EQ(app(), AppCallState{});
    EXPECT_THROW(call(QStringLiteral("777")), parlokit::CallNotFoundException);

    const QString id = placeCall(QStringLiteral("sip:303@demo.example"));
    ASSERT_TRUE(waitForState(id, CallState::ringing));
    const parlokit::Call before = call(id);
    // A state text outside the table fails before anything is published.
    emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), "DANCING", 42});
    EXPECT_EQ(lastResultOf("callStateChanged"), 255);
    // The event also carried status 42. The whole record is unchanged, so the status is not stored
    // ahead of the failing state text.
    EXPECT_EQ(call(id), before);

    // Once the state exists, an ended call the engine forgot keeps its record.
    parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
    ASSERT_TRUE(waitForState(id, CallState::over));
    // Events for calls that are not active are ignored.
    emitEvent("call", "audioMuted", {id.toStdString(), true});
    EXPECT_FALSE(call(id).audioMuted);
}

TEST_F(CallLifecycleTest, ButtonsAndRoutedEventsOfOneCall) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:304@demo.example"));
    ASSERT_TRUE(waitForState(id, CallState::ringing));
    callNotifier(id).changeHold(); // not talking: nothing
    EXPECT_TRUE(entriesOf("CallController.hold").empty());
    ASSERT_TRUE(waitForState(id, CallState::current));

    // The microphone: the engine's event changes the record, not the button.
    callNotifier(id).changeAudioTransmittingState();
    // The request carries the new value as the text "true", while the record still says unmuted.
    // It follows only when the engine reports the change, so the record shows what is in force and
    // not what was asked for.
    EXPECT_EQ(entriesOf("CallController.requestMediaChange").back()["args"]["media"][0]["MUTED"], "true");
    EXPECT_FALSE(call(id).audioMuted);
    ASSERT_TRUE(advanceUntil([&] { return call(id).audioMuted; }));

    // Unlike the microphone, playback changes the record at once, and the request has a real
    // boolean.
    callNotifier(id).changeAudioReceivingState();
    EXPECT_FALSE(call(id).audioPlaying);
    EXPECT_EQ(entriesOf("CallController.controlRTPReceiver").back()["args"]["play"], false);

    callNotifier(id).toggleRecording();
    EXPECT_TRUE(call(id).isRecording);

    // The message body maps a content type to text, and that text is JSON again, such as
    // {"state":"active"}, so the handler has to parse it a second time.
    const auto encoder = [&](const char* stateText) {
        emitEvent("call", "incomingMessage",
                  {"talvano",
                   id.toStdString(),
                   "sip:304@demo.example",
                   {{"application/encoderStatus+json", std::string("{\"state\":\"") + stateText + "\"}"}}});
    };
    encoder("active");
    EXPECT_TRUE(call(id).isVideoReceiving);
    // A paused encoder leaves the receiving flag set; only stopped clears it.
    encoder("paused");
    EXPECT_TRUE(call(id).isVideoReceiving);
    encoder("stopped");
    EXPECT_FALSE(call(id).isVideoReceiving);
    // Body text that cannot be parsed makes the handler report 255, like the other events that
    // cannot be applied.
    emitEvent("call", "incomingMessage",
              {"talvano", id.toStdString(), "x", {{"application/encoderStatus+json", "not json"}}});
    EXPECT_EQ(lastResultOf("incomingMessage"), 255);

    // Screen sharing switches the input and asks for video at the next negotiation.
    callNotifier(id).switchDesktopSharing(1920, 1080);
    EXPECT_EQ(entriesOf("CallController.switchInput").back()["args"]["resource"],
              "display://main 1920x1080 +0x0");
    EXPECT_EQ(call(id).desktopSharing, parlokit::CallDesktopSharingMode::local);
    // The wish for video is kept on the notifier and not in the call record, to be used when the
    // next negotiation comes.
    EXPECT_EQ(callNotifier(id).mediaNegotiationOperation(), parlokit::MediaNegotiationOperation::turnOnVideo);
    callNotifier(id).switchDesktopSharing(1920, 1080);
    EXPECT_EQ(entriesOf("CallController.switchInput")
                  .back()["args"]["resource"]
                  .get<std::string>()
                  .rfind("camera://", 0),
              0u);
    EXPECT_EQ(call(id).desktopSharing, parlokit::CallDesktopSharingMode::none);
}

TEST_F(CallLifecycleTest, FromCallIdSearchesEveryAccount) {
    startRegistered();
    parlokit::StringMap other = parlokit::ConfigurationController::getAccountTemplate(QStringLiteral("SIP"));
    other[QStringLiteral("Account.username")] = QStringLiteral("101");
    parlokit::ConfigurationController::addAccount(other, QStringLiteral("second"));
    // The call is put on the second account, so a lookup that tries only the fixed account would
    // not find it.
    const auto reply =
        command({{"cmd", "incomingCall"}, {"from", "sip:205@demo.example"}, {"accountId", "second"}});
    const QString id = QString::fromStdString(reply.value("callId", std::string()));
    ASSERT_FALSE(id.isEmpty());
    // Only the id is passed in, so the account in the result has to come from the search.
    const parlokit::Call c = parlokit::Call::fromCallId(id);
    EXPECT_EQ(c.callId, id);
    EXPECT_EQ(c.accountId, QStringLiteral("second"));
    const auto details = entriesOf("CallController.getCallDetails");
    ASSERT_FALSE(details.empty());
    // The last details request went to the account that has the call. An id that no account lists
    // ends in the exception below.
    EXPECT_EQ(details.back()["args"]["accountId"], "second");
    EXPECT_THROW(parlokit::Call::fromCallId(QStringLiteral("123456")), parlokit::CallNotFoundException);
}

} // namespace
} // namespace statetest
