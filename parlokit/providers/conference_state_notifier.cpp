/*
 * Turns the user's conference controls into CallController calls and mirrors them in a published
 * ConferenceState. The hold, recording, desktop sharing and audio mute toggles publish their
 * flipped flag without waiting for an engine answer, so the state shows what was asked for.
 * Participant updates flow the other way: they replace the published list and, when isServer is
 * set, pass each listed call's camera state on to that call's own notifier.
 */
#include "parlokit/providers/conference_state_notifier.h"

#include "parlokit/models/flag_text.h"

#include "parlokit/bindings/app_client_controller.h"
#include "parlokit/bindings/call_controller.h"
#include "parlokit/bindings/video_controller.h"
#include "parlokit/models/fixed_account.h"
#include "parlokit/providers/call_providers.h"

namespace parlokit {

namespace {

// isServer is settled here, once: it is true when the engine already lists this conference for the
// account at construction. No method of the notifier changes it later, and updateParticipants
// depends on it.
ConferenceState initialConferenceState(const QString& confId) {
    AppClientController::client(); // the engine must exist before any state of it
    ConferenceState s;
    s.isServer = CallController::getConferenceList(fixedAccountId()).contains(confId);
    return s;
}

} // namespace

// The base class is initialised before the members, so initialConferenceState reads confId before
// it is moved into _confId.
ConferenceStateNotifier::ConferenceStateNotifier(platform::Ref& ref, QString confId)
    : StateNotifier(initialConferenceState(confId)), _ref(ref), _confId(std::move(confId)) {}

void ConferenceStateNotifier::switchLayout(ConferenceLayout layout) {
    publish([layout](ConferenceState& s) { s.layout = layout; });
    CallController::setConferenceLayout(fixedAccountId(), _confId, layoutNumber(layout));
}

void ConferenceStateNotifier::switchDesktopSharing(int width, int height) {
    const bool sharing = state().desktopSharing;
    if (!sharing) {
        CallController::setActiveStream(fixedAccountId(), _confId, QString(), QString(),
                                        QStringLiteral("host_video_0"), true);
        CallController::switchInput(fixedAccountId(), _confId,
                                    QStringLiteral("display://main %1x%2 +0x0").arg(width).arg(height));
        switchLayout(ConferenceLayout::oneBig);
    } else {
        CallController::switchInput(fixedAccountId(), _confId,
                                    QStringLiteral("camera://") + VideoController::getDefaultDevice());
        switchLayout(ConferenceLayout::grid);
    }
    // Here sharing is still the value from before the toggle. When it is true, sharing has just
    // ended and grid is offered again; when it is false, sharing has just begun and only the two
    // big layouts remain.
    publish([sharing](ConferenceState& s) {
        s.availableLayouts =
            sharing ? QList<ConferenceLayout>{ConferenceLayout::grid, ConferenceLayout::oneBig,
                                              ConferenceLayout::oneBigWithSmall}
                    : QList<ConferenceLayout>{ConferenceLayout::oneBig, ConferenceLayout::oneBigWithSmall};
        s.desktopSharing = !sharing;
    });
}

void ConferenceStateNotifier::changeRecording() {
    CallController::toggleRecording(fixedAccountId(), _confId);
    publish([](ConferenceState& s) { s.isRecording = !s.isRecording; });
}

void ConferenceStateNotifier::changeHold() {
    // The flag must be read before it is flipped below, since its old value selects between hold
    // and unhold.
    if (!state().hold)
        CallController::holdConference(fixedAccountId(), _confId);
    else
        CallController::unholdConference(fixedAccountId(), _confId);
    publish([](ConferenceState& s) { s.hold = !s.hold; });
}

// Builds the wanted media list from scratch instead of editing the engine's current one. Nothing
// is published here: isLocalVideoMuted changes only through setIsVideoLocalMuted, so until that is
// called a second toggle sends the same request.
void ConferenceStateNotifier::changeVideoTransmittingState() {
    StringMap audio;
    audio[QStringLiteral("MEDIA_TYPE")] = QStringLiteral("MEDIA_TYPE_AUDIO");
    audio[QStringLiteral("ENABLED")] = QStringLiteral("true");
    // Toggling the camera must not unmute a microphone the user muted.
    audio[QStringLiteral("MUTED")] = flagText(state().isLocalAudioMuted);
    audio[QStringLiteral("SOURCE")] = QString();
    audio[QStringLiteral("LABEL")] = QStringLiteral("audio_0");
    MediaList media{audio};
    // Camera currently muted: the request gains an enabled, unmuted video entry. Otherwise the
    // list goes out with audio alone, which is how the camera is turned off.
    if (state().isLocalVideoMuted) {
        StringMap video;
        video[QStringLiteral("MEDIA_TYPE")] = QStringLiteral("MEDIA_TYPE_VIDEO");
        video[QStringLiteral("ENABLED")] = QStringLiteral("true");
        video[QStringLiteral("MUTED")] = QStringLiteral("false");
        video[QStringLiteral("LABEL")] = QStringLiteral("video_0");
        media.append(video);
    }
    CallController::requestMediaChange(fixedAccountId(), _confId, media);
}

void ConferenceStateNotifier::changeAudioTransmittingState() {
    MediaList media = CallController::currentMediaList(fixedAccountId(), _confId);
    // Taken before the publish below flips the flag. With isLocalAudioMuted false, the audio
    // entries get the text for true, and the state then becomes true as well.
    const QString muted = flagText(!state().isLocalAudioMuted);
    for (StringMap& entry : media) {
        // Entries of another type, or with no type at all, go back to the engine unchanged, so a
        // mute does not disturb the video.
        const auto type = entry.find(QStringLiteral("MEDIA_TYPE"));
        if (type != entry.end() && type->second == QLatin1String("MEDIA_TYPE_AUDIO"))
            entry[QStringLiteral("MUTED")] = muted;
    }
    publish([](ConferenceState& s) { s.isLocalAudioMuted = !s.isLocalAudioMuted; });
    CallController::requestMediaChange(fixedAccountId(), _confId, media);
}

void ConferenceStateNotifier::setIsVideoLocalMuted(bool muted) {
    publish([muted](ConferenceState& s) { s.isLocalVideoMuted = muted; });
}

void ConferenceStateNotifier::markRemoved() {
    publish([](ConferenceState& s) { s.removed = true; });
}

// The whole list is read before anything is published, so a map that makes fromJson throw leaves
// the earlier participants in place. An empty list is valid and clears them.
void ConferenceStateNotifier::updateParticipants(const MediaList& maps) {
    QList<ConferenceParticipant> participants;
    participants.reserve(maps.size());
    for (const StringMap& map : maps)
        participants.append(ConferenceParticipant::fromJson(map));
    publish([&participants](ConferenceState& s) { s.participants = participants; });
    if (!state().isServer)
        return;
    // Participants without a call id have no call notifier to update and are skipped. For the
    // others, videoMuted false becomes isVideoSending true.
    for (const ConferenceParticipant& p : participants) {
        if (p.callId)
            _ref.notifier(callControllerProvider, *p.callId).setIsVideoSending(!p.videoMuted);
    }
}

} // namespace parlokit
