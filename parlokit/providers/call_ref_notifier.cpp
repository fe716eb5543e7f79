/*
 * Turns the engine's call events into state. callStateChanged keeps the three call lists in step
 * with each call's state text, and the conference handlers set and clear the single current
 * conference id. Details of one call or conference are not kept here but passed to its own
 * notifier, found by id through the provider families. Membership in activeCalls decides in
 * several handlers whether an event is passed on and to which family.
 */
#include "parlokit/providers/call_ref_notifier.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/binding_trace.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/media_lists.h"
#include "platform/json/json_parse_error.h"
#include "platform/json/json_text.h"

namespace parlokit {

namespace {

AppCallState initialCallState() {
    AppClientController::client(); // the engine must exist before its listener
    return AppCallState{};
}

} // namespace

CallRefNotifier::CallRefNotifier(platform::Ref& ref)
    : StateNotifier(initialCallState()), _ref(ref),
      _incomingCallStream(ref.logger(), QStringLiteral("incoming calls")) {}

// Leaving early when no conference is set spares listeners a state that changes nothing.
void CallRefNotifier::resetConference() {
    if (!state().conferenceId)
        return;
    const AppCallState& now = state();
    // The fields go by position: only the second, the conference id, is emptied, and the three
    // lists are carried over.
    setState(AppCallState{now.calls, std::nullopt, now.activeCalls, now.incomingCalls});
}

void CallRefNotifier::callStateChanged(const QString&, const QString& callId, const QString& stateText,
                                       int code) {
    bindingTrace(QStringLiteral("callbackdbgr callStateChanged ") + callId + QStringLiteral(": ") +
                 stateText);
    // The call's own notifier is told first, so whoever reacts to the list changes below finds it
    // already informed of this state.
    _ref.notifier(callControllerProvider, callId).refreshCallDetails(code, stateText);
    // An id is added once and this handler does not take it out again, so calls also holds ended
    // calls.
    if (!state().calls.contains(callId))
        publish([&](AppCallState& s) { s.calls.append(callId); });
    // A terminal state takes the id out of activeCalls, and any other state puts it in once. A
    // terminal event for an id that is not active leaves the list alone.
    if (AppCallState::isTerminal(stateText)) {
        if (state().activeCalls.contains(callId))
            publish([&](AppCallState& s) { s.activeCalls.removeAll(callId); });
    } else if (!state().activeCalls.contains(callId)) {
        publish([&](AppCallState& s) { s.activeCalls.append(callId); });
    }
    // The conference id does not outlive the last active call: if "a" is the only active call and
    // ends, activeCalls becomes empty and the id is cleared in the same event.
    if (state().activeCalls.isEmpty())
        resetConference();
    // An id stays in incomingCalls only while its state text is exactly INCOMING; the next event
    // with another text removes it, whether the call was answered or ended.
    if (stateText == QLatin1String("INCOMING")) {
        if (!state().incomingCalls.contains(callId))
            publish([&](AppCallState& s) { s.incomingCalls.append(callId); });
    } else if (state().incomingCalls.contains(callId)) {
        publish([&](AppCallState& s) { s.incomingCalls.removeAll(callId); });
    }
}

// Only announces the call on the stream; the incomingCalls list is kept by callStateChanged.
void CallRefNotifier::incomingCallWithMedia(const QString&, const QString& callId, const QString& peerUri,
                                            const MediaList&) {
    _incomingCallStream.add(QStringList{callId, peerUri});
}

void CallRefNotifier::incomingMessage(const QString&, const QString& callId, const QString&,
                                      const StringMap& body) {
    // This is the one content type handled here; a message without it is ignored.
    const auto it = body.find(QStringLiteral("application/encoderStatus+json"));
    if (it == body.end())
        return;
    // The far end writes this text: its nesting is bounded like every other outside text.
    const platform::Json parsed = [&] {
        // Text that does not parse becomes a null value, so it fails the object check below in the
        // same way as valid JSON of another kind, such as [1].
        try {
            return platform::parseJson(it->second);
        } catch (const platform::JsonParseError&) {
            return platform::Json();
        }
    }();
    if (!parsed.is_object())
        throw FormatError("encoder status is not a JSON object");
    const auto stateIt = parsed.find("state");
    // An object without a text "state" is ignored rather than treated as an error.
    if (stateIt == parsed.end() || !stateIt->is_string())
        return;
    const std::string value = stateIt->get<std::string>();
    // {"state":"stopped"} turns video receiving off and "active" turns it on; other texts leave it
    // as it was.
    if (value == "stopped")
        _ref.notifier(callControllerProvider, callId).changeVideoReceivingState(false);
    else if (value == "active")
        _ref.notifier(callControllerProvider, callId).changeVideoReceivingState(true);
}

// Reading the family makes a holder for an id it has not seen, so the check keeps ids that are not
// active from creating one.
void CallRefNotifier::audioMuted(const QString& callId, bool muted) {
    if (state().activeCalls.contains(callId))
        _ref.notifier(callControllerProvider, callId).audioMuted(muted);
}

void CallRefNotifier::videoSenderNatResolved(const QString& callId) {
    if (!state().activeCalls.isEmpty())
        _ref.notifier(callControllerProvider, callId).onNatResolved();
}

// The id may name a call or a conference. One found in activeCalls is handled as a call, and
// everything else is taken for a conference.
void CallRefNotifier::mediaNegotiationStatus(const QString& id, const QString&, const MediaList& media) {
    if (state().activeCalls.contains(id)) {
        _ref.notifier(callControllerProvider, id).mediaNegotiationStatus(media);
        return;
    }
    const bool videoOn = MediaLists::enabled(MediaLists::firstVideo(media));
    // The flag is inverted: an enabled first video stream means the local video is not muted.
    _ref.notifier(conferenceControllerProvider, id).setIsVideoLocalMuted(!videoOn);
}

void CallRefNotifier::conferenceCreated(const QString& accountId, const QString& confId) {
    bindingTrace(QStringLiteral("confdbgr conferenceCreated ") + confId + QStringLiteral(" ") + accountId);
    // One conference is current at a time, so a further creation event ends here, before the
    // active stream is touched.
    if (state().conferenceId)
        return;
    CallController::setActiveStream(fixedAccountId(), confId, QString(), QString(),
                                    QStringLiteral("host_video_0"), true);
    // The id is published after the engine call, so if that call throws, no conference becomes
    // current.
    publish([&](AppCallState& s) { s.conferenceId = confId; });
}

void CallRefNotifier::conferenceChanged(const QString& accountId, const QString& confId,
                                        const QString& stateText) {
    bindingTrace(QStringLiteral("confdbgr conferenceChanged ") + confId + QStringLiteral(" ") + accountId +
                 QStringLiteral(" to state ") + stateText);
}

void CallRefNotifier::conferenceRemoved(const QString& accountId, const QString& confId) {
    bindingTrace(QStringLiteral("confdbgr conferenceRemoved ") + confId + QStringLiteral(" ") + accountId);
    ConferenceStateNotifier& conference = _ref.notifier(conferenceControllerProvider, confId);
    // Once marked, later info events for this id are dropped by onConferenceInfosUpdated.
    conference.markRemoved();
    if (conference.state().isServer) {
        // The loop runs over its own copy of the list, so its ids stay valid even if handling a
        // call changes activeCalls.
        const QStringList active = state().activeCalls;
        for (const QString& id : active) {
            SingleCallNotifier& call = _ref.notifier(callControllerProvider, id);
            if (call.state().isVideoSending)
                call.setMediaNegotiationOperation();
        }
    }
    resetConference();
}

void CallRefNotifier::onConferenceInfosUpdated(const QString& confId, const MediaList& participants) {
    bindingTrace(QStringLiteral("confdbgr conferenceInfoUpdated ") + confId + QStringLiteral(" ") +
                 MediaLists::text(participants));
    ConferenceStateNotifier& conference = _ref.notifier(conferenceControllerProvider, confId);
    // An info event can arrive after the removal; applying it would fill a finished conference
    // again.
    if (conference.state().removed)
        return;
    // The first id wins: an info event sets the current conference only when there is none.
    if (!state().conferenceId)
        publish([&](AppCallState& s) { s.conferenceId = confId; });
    conference.updateParticipants(participants);
    // An empty list is taken as the end of the conference, after the participants have been
    // emptied as well.
    if (participants.isEmpty())
        conference.markRemoved();
}

} // namespace parlokit
