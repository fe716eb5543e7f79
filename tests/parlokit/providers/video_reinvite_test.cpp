/*
 * Checks how a call's notifier turns video on: it asks the engine for a media change, keeps the
 * call in videoReinviting, and judges the negotiated media one second after the answer arrives.
 * Video in the answer starts the sending; an audio-only answer, or none before the timeout, gives
 * an error; the call returns to current either way. Most tests play the engine's answer themselves
 * with emitEvent and move the notifier's timers with timers.advance, which is separate from the
 * engine clock. Errors are read after pump(), so that queued deliveries have run.
 */
#include "engine_state_fixture.h"

#include "parlokit/bindings/call_controller.h"
#include "parlokit/models/fixed_account.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using parlokit::CallError;
using parlokit::CallState;

namespace statetest {
namespace {

class VideoReinviteTest : public EngineStateTest {
protected:
    // An audio call, talking.
    QString talkingCall(const char* uri = "sip:310@demo.example") {
        const QString id = placeCall(QString::fromLatin1(uri));
        EXPECT_TRUE(waitForState(id, CallState::current));
        return id;
    }
    void listenErrors(const QString& id) {
        // The subscription lives in the fixture, and listening to another call replaces it, while
        // errors keeps what was collected before.
        _errors = callNotifier(id).errorStream().listen([this](const CallError& e) { errors.push_back(e); });
    }
    // Counts the requests in the engine's journal; tests compare two readings to show whether a
    // step sent another one.
    std::size_t mediaChanges() { return entriesOf("CallController.requestMediaChange").size(); }
    static nlohmann::json withVideo() {
        nlohmann::json media = audioOnly();
        media.push_back({{"MEDIA_TYPE", "MEDIA_TYPE_VIDEO"},
                         {"ENABLED", "true"},
                         {"MUTED", "false"},
                         {"LABEL", "video_0"}});
        return media;
    }
    static nlohmann::json audioOnly() {
        return nlohmann::json::array({{{"MEDIA_TYPE", "MEDIA_TYPE_AUDIO"},
                                       {"ENABLED", "true"},
                                       {"MUTED", "false"},
                                       {"SOURCE", ""},
                                       {"LABEL", "audio_0"}}});
    }

    std::vector<CallError> errors;

private:
    platform::Subscription _errors;
};

TEST_F(VideoReinviteTest, VideoAtEstablishmentGoesThroughTheReinvite) {
    startRegistered();
    const QString id = placeCall(QStringLiteral("sip:600@demo.example"));
    // Set before the engine clock moves, so the operation is in place when the far end answers.
    callNotifier(id).setEstablishedOperation(parlokit::CallEstablishedOperation::turnOnVideo);
    listenErrors(id);
    ASSERT_TRUE(waitForState(id, CallState::videoReinviting));
    EXPECT_EQ(callNotifier(id).establishedOperation(), std::nullopt) << "consumed";
    EXPECT_TRUE(callNotifier(id).talkTimerRunning());
    const auto request = entriesOf("CallController.requestMediaChange").back()["args"]["media"];
    ASSERT_EQ(request.size(), 2u);
    EXPECT_EQ(request[1]["MEDIA_TYPE"], "MEDIA_TYPE_VIDEO");
    EXPECT_EQ(request[1]["ENABLED"], "true");

    // The negotiated list arrives; the check runs a second later.
    ASSERT_TRUE(advanceUntil([&] { return lastResultOf("mediaNegotiationStatus") == 0; }));
    // The answer was reached by moving the engine clock only. The check waits on the container's
    // virtual timers, so the state cannot change before the advance below.
    EXPECT_EQ(call(id).callState, CallState::videoReinviting);
    timers.advance(1s);
    EXPECT_TRUE(call(id).isVideoSending);
    EXPECT_EQ(call(id).callState, CallState::current);
    EXPECT_FALSE(callNotifier(id).videoReinvitePending());
    pump();
    EXPECT_TRUE(errors.empty());

    // Video on already: turning it off or on again only attaches or detaches the camera.
    const std::size_t before = mediaChanges();
    callNotifier(id).changeVideoTransmittingState();
    EXPECT_FALSE(call(id).isVideoSending);
    EXPECT_EQ(entriesOf("CallController.attachLocalVideo").back()["args"]["attach"], false);
    callNotifier(id).changeVideoTransmittingState();
    EXPECT_TRUE(call(id).isVideoSending);
    EXPECT_EQ(mediaChanges(), before);
}

TEST_F(VideoReinviteTest, RefusedVideoReportsTheErrorAndReturnsToTalking) {
    startRegistered();
    const QString id = talkingCall();
    listenErrors(id);
    callNotifier(id).setupVideoTransmitting(true);
    EXPECT_EQ(call(id).callState, CallState::videoReinviting);
    const std::size_t sent = mediaChanges();
    callNotifier(id).setupVideoTransmitting(true); // one re-INVITE at a time
    EXPECT_EQ(mediaChanges(), sent);

    // The answer lists no video although it was asked for, which the check one second later takes
    // as a refusal.
    emitEvent("call", "mediaNegotiationStatus", {id.toStdString(), "NEGOTIATED", audioOnly()});
    timers.advance(1s);
    pump();
    EXPECT_EQ(errors, std::vector<CallError>{CallError::videoReinviteError});
    EXPECT_FALSE(call(id).isVideoSending);
    EXPECT_EQ(call(id).callState, CallState::current);
    EXPECT_FALSE(callNotifier(id).videoReinvitePending());
}

TEST_F(VideoReinviteTest, AStateChangeOrNoAnswerClearsThePendingReinvite) {
    startRegistered();
    const QString held = talkingCall();
    listenErrors(held);
    callNotifier(held).setupVideoTransmitting(true);
    // The call is held before the negotiation comes back: it is not made current again.
    emitEvent("call", "callStateChanged", {"talvano", held.toStdString(), "HOLD", 0});
    EXPECT_EQ(call(held).callState, CallState::hold);
    EXPECT_FALSE(callNotifier(held).videoReinvitePending());
    emitEvent("call", "mediaNegotiationStatus", {held.toStdString(), "NEGOTIATED", audioOnly()});
    // Long enough for the one-second check to have run: had it stayed armed, the audio-only list
    // would have produced an error.
    timers.advance(30s);
    EXPECT_EQ(call(held).callState, CallState::hold);
    pump();
    EXPECT_TRUE(errors.empty());
    // A new request is accepted again (the engine's list has video enabled by now: the camera is attached).
    callNotifier(held).setupVideoTransmitting(true);
    EXPECT_TRUE(call(held).isVideoSending);

    const QString silent = talkingCall("sip:311@demo.example");
    callNotifier(silent).setupVideoTransmitting(true);
    // errors still belongs to the held call's subscription, so this call gets its own list and
    // listener.
    std::vector<CallError> silentErrors;
    auto s =
        callNotifier(silent).errorStream().listen([&](const CallError& e) { silentErrors.push_back(e); });
    // One millisecond short of the timeout and then exactly on it, to pin the deadline. The engine
    // clock is not moved meanwhile, so the request stays unanswered.
    timers.advance(parlokit::SingleCallNotifier::videoReinviteTimeout - 1ms);
    EXPECT_EQ(call(silent).callState, CallState::videoReinviting);
    timers.advance(1ms);
    EXPECT_EQ(call(silent).callState, CallState::current);
    EXPECT_FALSE(callNotifier(silent).videoReinvitePending());
    pump();
    EXPECT_EQ(silentErrors, std::vector<CallError>{CallError::videoReinviteError});
}

// The request is answered at 0 ms, a state report comes at 500 ms and the check falls due at 1000
// ms. Unlike HOLD in the test above, CURRENT and VIDEO_REINVITING must leave the request pending,
// or the check would be lost and neither the sending nor the error would follow.
TEST_F(VideoReinviteTest, AStateReportedWhileTheCheckWaitsKeepsItsResult) {
    struct Case {
        const char* stateText;
        bool videoAnswered;
    };
    const Case cases[] = {
        {"CURRENT", true},
        {"VIDEO_REINVITING", true},
        {"CURRENT", false},
    };
    startRegistered();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stateText) + (c.videoAnswered ? " with video" : " audio only"));
        const QString id = talkingCall();
        listenErrors(id);
        // The list outlives a round, so each one starts from empty.
        errors.clear();
        callNotifier(id).setupVideoTransmitting(true);
        emitEvent("call", "mediaNegotiationStatus",
                  {id.toStdString(), "NEGOTIATED", c.videoAnswered ? withVideo() : audioOnly()});
        timers.advance(500ms);
        emitEvent("call", "callStateChanged", {"talvano", id.toStdString(), c.stateText, 200});
        EXPECT_TRUE(callNotifier(id).videoReinvitePending());
        timers.advance(500ms);
        pump();
        EXPECT_EQ(call(id).isVideoSending, c.videoAnswered);
        EXPECT_EQ(errors.empty(), c.videoAnswered);
        EXPECT_EQ(call(id).callState, CallState::current);
        EXPECT_FALSE(callNotifier(id).videoReinvitePending());
        // Ends the call, so that the next round does not start beside one that is still live.
        parlokit::CallController::hangUp(parlokit::fixedAccountId(), id);
        ASSERT_TRUE(waitForState(id, CallState::over));
    }
}

TEST_F(VideoReinviteTest, AnAnswerJustBeforeTheDeadlineIsNotAFailure) {
    startRegistered();
    const QString id = talkingCall();
    listenErrors(id);
    callNotifier(id).setupVideoTransmitting(true);
    timers.advance(parlokit::SingleCallNotifier::videoReinviteTimeout - 1s);
    emitEvent("call", "mediaNegotiationStatus", {id.toStdString(), "NEGOTIATED", withVideo()});
    // With T as the timeout, the answer comes at T - 1 s and its check at T, the moment the
    // timeout would strike. Advancing by another T, to 2T - 1 s, covers both.
    timers.advance(parlokit::SingleCallNotifier::videoReinviteTimeout);
    pump();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(call(id).isVideoSending);
    EXPECT_EQ(call(id).callState, CallState::current);
}

TEST_F(VideoReinviteTest, MediaNegotiationRunsThePendingOperationOnce) {
    startRegistered();
    const QString id = talkingCall();
    emitEvent("call", "mediaNegotiationStatus", {id.toStdString(), "NEGOTIATED", audioOnly()});
    EXPECT_EQ(call(id).callState, CallState::current) << "nothing pending: trace only";

    // The same event now starts a re-INVITE, since an operation is pending. Running it also clears
    // it, so a further negotiation finds nothing left to run.
    callNotifier(id).setMediaNegotiationOperation();
    emitEvent("call", "mediaNegotiationStatus", {id.toStdString(), "NEGOTIATED", audioOnly()});
    EXPECT_EQ(call(id).callState, CallState::videoReinviting);
    EXPECT_EQ(callNotifier(id).mediaNegotiationOperation(), std::nullopt);
}

} // namespace
} // namespace statetest
