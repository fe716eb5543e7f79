/*
 * Follows one call: engine reports rebuild the published Call, and user controls become
 * CallController requests. Turning video on may need a re-INVITE, which setupVideoTransmitting
 * starts, mediaNegotiationStatus marks as answered and checkVideoReinvite settles, unless
 * giveUpVideoReinvite ends it first. _pendingVideoReinvite exists for exactly that span and blocks
 * a second attempt. Two one-shot operations wait for an event: one for the call becoming current,
 * one for the next media negotiation.
 */
#include "parlokit/providers/single_call_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/video_controller.h"
#include "parlokit/models/app_call_state.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/media_lists.h"

#include "platform/async/timer_factory.h"

namespace parlokit {

using namespace std::chrono_literals;

namespace {

Call initialCall(const QString& callId) {
    AppClientController::client(); // the engine must exist before any state of it
    return Call::fromCallId(callId);
}

} // namespace

// The base class is initialised first, so initialCall reads callId before it is moved into
// _callId.
SingleCallNotifier::SingleCallNotifier(platform::Ref& ref, QString callId)
    : StateNotifier(initialCall(callId)), _ref(ref), _callId(std::move(callId)),
      _errorStream(ref.logger(), QStringLiteral("call errors")) {}

SingleCallNotifier::~SingleCallNotifier() = default;

void SingleCallNotifier::trace(const QString& text) const {
    bindingTrace(QStringLiteral("SingleCallNotifier: ") + text);
}

// Rebuilds the call from the engine's details and applies the reported state text to it. When the
// engine returns no details, the present state serves as the base, so nothing known about the call
// is lost.
void SingleCallNotifier::refreshCallDetails(int code, const QString& stateText) {
    const StringMap details = CallController::getCallDetails(fixedAccountId(), _callId);
    Call base = state();
    if (!details.empty()) {
        StringMap named = details;
        named[QStringLiteral("CALL_ID")] = _callId;
        base = Call::fromJson(named);
    }
    Call next = base.updateState(stateText);
    // These fields are kept by this notifier, and a call rebuilt from the details would lose them.
    // A new field that is tracked only here has to be carried over in the same way.
    const Call& now = state();
    next.talkSecs = now.talkSecs;
    next.isRecording = now.isRecording;
    next.isVideoSending = now.isVideoSending;
    next.isVideoReceiving = now.isVideoReceiving;
    next.sipStatus = now.sipStatus;
    // A held or ended call has no re-INVITE left to finish; any other state leaves the check
    // scheduled, and the check itself only undoes our own reinviting state.
    if (next.callState == CallState::hold || AppCallState::isTerminal(stateText))
        _pendingVideoReinvite.reset();
    setState(std::move(next));
    // The code is stored by a second state change, so the first one still carries the earlier
    // sipStatus.
    publish([code](Call& c) { c.sipStatus = code; });
    trace(QStringLiteral("refreshCallDetails new state -> ") + state().toString());

    // Copied before onCallTalkEstablished, which may publish videoReinviting. The talk clock below
    // therefore still starts on the report that made the call current.
    const CallState callState = state().callState;
    if (callState == CallState::current)
        onCallTalkEstablished();
    if (callState == CallState::current && !_talkTimer) {
        // Adds one to talkSecs per second, so three ticks take it from 0 to 3. Further reports of
        // current find the timer present and do not start another.
        _talkTimer.emplace(_ref.timers().periodic(1s, [this] { publish([](Call& c) { ++c.talkSecs; }); }));
    } else if (!isTalking(callState) && _talkTimer) {
        // Kept, though stopped: a call's clock runs at most once.
        _talkTimer->cancel();
    }
}

void SingleCallNotifier::onCallTalkEstablished() {
    trace(QStringLiteral("onCallTalkEstablished started"));
    // Taken and cleared in one step, because this method runs on every report of current, for
    // example after a hold, and the operation must happen once.
    const auto operation = std::exchange(_establishedOperation, std::nullopt);
    if (operation == CallEstablishedOperation::turnOnVideo) {
        trace(QStringLiteral("onCallTalkEstablished changeVideoTransmittingState -> true"));
        setupVideoTransmitting(true);
    } else if (operation == CallEstablishedOperation::addToConference) {
        const AppCallState app = _ref.read(appCallStateProvider);
        // Without a conference, exactly two active calls are joined into a new one. With any other
        // number nothing is joined, and the operation is used up all the same.
        if (!app.conferenceId && app.activeCalls.size() == 2) {
            // Stays true only if neither call has an enabled first video entry. If the first call
            // is audio only and the second has "ENABLED" set to "true", the second pass makes it
            // false.
            bool audioOnly = true;
            for (const QString& id : app.activeCalls) {
                const MediaList media = CallController::currentMediaList(fixedAccountId(), id);
                if (MediaLists::enabled(MediaLists::firstVideo(media))) {
                    audioOnly = false;
                    break;
                }
            }
            trace(QStringLiteral("onCallTalkEstablished joinParticipant"));
            CallController::joinParticipant(fixedAccountId(), app.activeCalls.at(0), fixedAccountId(),
                                            app.activeCalls.at(1), true, audioOnly);
        } else if (app.conferenceId) {
            bindingTrace(QStringLiteral("onCallTalkEstablished addParticipant"));
            CallController::addParticipant(fixedAccountId(), _callId, fixedAccountId(), *app.conferenceId);
        }
    }
}

// Turns sending on or off, either at once through attachLocalVideo or by a re-INVITE whose result
// arrives later. A request made while a re-INVITE is pending is ignored.
void SingleCallNotifier::setupVideoTransmitting(bool on) {
    trace(QStringLiteral("changeVideoTransmittingState of ") + state().peerNumber + QStringLiteral(" [") +
          _callId + QStringLiteral("]"));
    if (_pendingVideoReinvite)
        return;
    MediaList media = CallController::currentMediaList(fixedAccountId(), _callId);
    StringMap* video = MediaLists::firstVideo(media);
    // A re-INVITE is needed only to turn video on when there is no video entry, or when the entry
    // says "false" and nothing is being sent. Turning off, an entry set to "true" and an entry
    // with no "ENABLED" value all take the direct path.
    const bool reinvite =
        on && (!video || (MediaLists::valueOf(*video, QStringLiteral("ENABLED")) == QLatin1String("false") &&
                          !state().isVideoSending));
    if (!reinvite) {
        CallController::attachLocalVideo(fixedAccountId(), _callId, on);
        publish([on](Call& c) { c.isVideoSending = on; });
        return;
    }
    if (!video) {
        StringMap entry;
        entry[QStringLiteral("MEDIA_TYPE")] = QStringLiteral("MEDIA_TYPE_VIDEO");
        entry[QStringLiteral("ENABLED")] = QStringLiteral("true");
        entry[QStringLiteral("MUTED")] = QStringLiteral("false");
        entry[QStringLiteral("LABEL")] = QStringLiteral("video_0");
        // Appending may move the entries, so video must not be used after this.
        media.append(entry);
    } else {
        (*video)[QStringLiteral("ENABLED")] = QStringLiteral("true");
    }
    // The state, the pending record and the deadline are all set before the request goes out, so
    // an answer that comes during the request already finds them. isVideoSending is left alone
    // until the check succeeds.
    publish([](Call& c) { c.callState = CallState::videoReinviting; });
    PendingVideoReinvite& pending = _pendingVideoReinvite.emplace(on);
    pending.deadline = _ref.timers().oneShot(videoReinviteTimeout, [this] { giveUpVideoReinvite(); });
    CallController::requestMediaChange(fixedAccountId(), _callId, media);
}

void SingleCallNotifier::checkVideoReinvite(MediaList media) {
    if (!_pendingVideoReinvite)
        return;
    // Copied out first, since the reset destroys the record. Clearing it before the results are
    // published lets a listener start a new attempt.
    const bool on = _pendingVideoReinvite->on;
    _pendingVideoReinvite.reset();
    // The attempt counts as successful only if the negotiated list has a first video entry with
    // "ENABLED" equal to "true". Otherwise an error is reported and isVideoSending keeps its
    // value.
    if (!MediaLists::enabled(MediaLists::firstVideo(media)))
        _errorStream.add(CallError::videoReinviteError);
    else
        publish([on](Call& c) { c.isVideoSending = on; });
    // Only our own re-INVITE state is undone; a state the engine reported meanwhile stays.
    if (state().callState == CallState::videoReinviting)
        publish([](Call& c) { c.callState = CallState::current; });
}

// Runs when the deadline passes without an answer. With the record gone, a later negotiation
// report no longer starts a check, and video can be tried again.
void SingleCallNotifier::giveUpVideoReinvite() {
    trace(QStringLiteral("video re-INVITE got no answer"));
    _pendingVideoReinvite.reset();
    _errorStream.add(CallError::videoReinviteError);
    if (state().callState == CallState::videoReinviting)
        publish([](Call& c) { c.callState = CallState::current; });
}

void SingleCallNotifier::mediaNegotiationStatus(const MediaList& media) {
    trace(QStringLiteral("mediaNegotiationStatus -> ") + MediaLists::text(media) + QStringLiteral(", ") +
          (_mediaNegotiationOperation ? toString(*_mediaNegotiationOperation) : QStringLiteral("null")));
    // Only the first report after the request counts as the answer. Later ones neither restart the
    // check nor replace the list it will examine.
    if (_pendingVideoReinvite && !_pendingVideoReinvite->answered) {
        _pendingVideoReinvite->answered = true;
        // Answered: only the check can report a failure now.
        _pendingVideoReinvite->deadline.cancel();
        // The callback captures its own copy of the list, because the caller's may be gone when
        // the timer fires.
        _pendingVideoReinvite->check =
            _ref.timers().oneShot(videoReinviteCheckDelay, [this, media] { checkVideoReinvite(media); });
    }
    if (_mediaNegotiationOperation == MediaNegotiationOperation::turnOnVideo) {
        trace(QStringLiteral("mediaNegotiationStatus changeVideoTransmittingState -> true"));
        // Cleared before the call, so a report arriving during it does not start the video a
        // second time.
        _mediaNegotiationOperation.reset();
        setupVideoTransmitting(true);
    }
    // One report uses up the operation whatever its value, so it does not linger until a later
    // negotiation.
    _mediaNegotiationOperation.reset();
}

void SingleCallNotifier::changeVideoTransmittingState() {
    setupVideoTransmitting(!state().isVideoSending);
}

// Only the entry labelled "audio_0" is changed. The mute flag is not published here; audioMuted
// sets it, and until then the state shows the old value.
void SingleCallNotifier::changeAudioTransmittingState() {
    MediaList media = CallController::currentMediaList(fixedAccountId(), _callId);
    const QString muted = state().audioMuted ? QStringLiteral("false") : QStringLiteral("true");
    for (StringMap& entry : media) {
        const auto label = entry.find(QStringLiteral("LABEL"));
        if (label != entry.end() && label->second == QLatin1String("audio_0"))
            entry[QStringLiteral("MUTED")] = muted;
    }
    CallController::requestMediaChange(fixedAccountId(), _callId, media);
}

void SingleCallNotifier::changeAudioReceivingState() {
    const bool playing = !state().audioPlaying;
    CallController::controlRTPReceiver(fixedAccountId(), _callId, QStringLiteral("audio_0"), playing);
    publish([playing](Call& c) { c.audioPlaying = playing; });
}

// Only current and hold react; in another state, such as videoReinviting, the request is dropped.
// The new state is published when refreshCallDetails receives it.
void SingleCallNotifier::changeHold() {
    if (state().callState == CallState::current)
        CallController::hold(fixedAccountId(), _callId);
    else if (state().callState == CallState::hold)
        CallController::unhold(fixedAccountId(), _callId);
}

void SingleCallNotifier::toggleRecording() {
    CallController::toggleRecording(fixedAccountId(), _callId);
    publish([](Call& c) { c.isRecording = !c.isRecording; });
}

void SingleCallNotifier::switchDesktopSharing(int width, int height) {
    // Set before the input is switched, so the negotiation report that follows turns video sending
    // on for the new source, whether it is the display or the camera.
    _mediaNegotiationOperation = MediaNegotiationOperation::turnOnVideo;
    if (state().desktopSharing == CallDesktopSharingMode::none) {
        CallController::switchInput(fixedAccountId(), _callId,
                                    QStringLiteral("display://main %1x%2 +0x0").arg(width).arg(height));
        publish([](Call& c) { c.desktopSharing = CallDesktopSharingMode::local; });
    } else {
        CallController::switchInput(fixedAccountId(), _callId,
                                    QStringLiteral("camera://") + VideoController::getDefaultDevice());
        publish([](Call& c) { c.desktopSharing = CallDesktopSharingMode::none; });
    }
}

void SingleCallNotifier::setMediaNegotiationOperation() {
    _mediaNegotiationOperation = MediaNegotiationOperation::turnOnVideo;
}

void SingleCallNotifier::audioMuted(bool muted) {
    publish([muted](Call& c) { c.audioMuted = muted; });
}

void SingleCallNotifier::changeVideoReceivingState(bool receiving) {
    publish([receiving](Call& c) { c.isVideoReceiving = receiving; });
}

void SingleCallNotifier::onNatResolved() {
    trace(QStringLiteral("onNatResolved"));
}

// Sets the flag without an engine call. setupVideoTransmitting reads it: with "ENABLED" at
// "false", turning video on needs a re-INVITE only while this flag is false.
void SingleCallNotifier::setIsVideoSending(bool sending) {
    publish([sending](Call& c) { c.isVideoSending = sending; });
}

} // namespace parlokit
