/*
 * Builds one flat record for the call controls from either a call or a conference, so the code
 * that shows it can treat both alike. Both factories set every field, and isConference tells which
 * kind of thing the id names.
 */
#include "parlokit/models/conference_or_call_local_state.h"

#include "parlokit/models/flag_text.h"

#include <QStringList>

namespace parlokit {

ConferenceOrCallLocalState ConferenceOrCallLocalState::fromCall(const Call& call) {
    ConferenceOrCallLocalState s;
    s.isRecording = call.isRecording;
    s.audioMuted = call.audioMuted;
    // Taken from what is sent, not from call.videoMuted. Call::fromJson() leaves isVideoSending
    // false, so a freshly read call shows as muted until that field is set.
    s.videoMuted = !call.isVideoSending;
    s.audioPlaying = call.audioPlaying;
    // Only hold itself counts; a call in unhold shows as not held.
    s.hold = call.callState == CallState::hold;
    s.isConference = false;
    s.id = call.callId;
    s.layout = ConferenceLayout::grid;
    s.availableLayouts = {ConferenceLayout::grid};
    // Sharing by the other side gives false, since only local means this side sends its screen.
    s.desktopSharing = call.desktopSharing == CallDesktopSharingMode::local;
    return s;
}

ConferenceOrCallLocalState ConferenceOrCallLocalState::fromConference(const QString& confId,
                                                                      const ConferenceState& conference) {
    ConferenceOrCallLocalState s;
    s.isRecording = conference.isRecording;
    s.audioMuted = conference.isLocalAudioMuted;
    s.videoMuted = conference.isLocalVideoMuted;
    // Not read from the conference: its audio is shown as playing in every case.
    s.audioPlaying = true;
    s.hold = conference.hold;
    s.isConference = true;
    s.id = confId;
    s.layout = conference.layout;
    s.availableLayouts = conference.availableLayouts;
    s.desktopSharing = conference.desktopSharing;
    return s;
}

QString ConferenceOrCallLocalState::toString() const {
    QStringList layouts;
    // The layouts are turned to text first, so that join() puts commas only between them; an empty
    // list prints as [].
    for (const ConferenceLayout l : availableLayouts)
        layouts << parlokit::toString(l);
    return QStringLiteral("ConferenceOrCallLocalState(isRecording: ") + flagText(isRecording) +
           QStringLiteral(", audioMuted: ") + flagText(audioMuted) + QStringLiteral(", videoMuted: ") +
           flagText(videoMuted) + QStringLiteral(", audioPlaying: ") + flagText(audioPlaying) +
           QStringLiteral(", hold: ") + flagText(hold) + QStringLiteral(", isConference: ") +
           flagText(isConference) + QStringLiteral(", id: ") + id + QStringLiteral(", layout: ") +
           parlokit::toString(layout) + QStringLiteral(", availableLayouts: [") +
           layouts.join(QStringLiteral(", ")) + QStringLiteral("], desktopSharing: ") +
           flagText(desktopSharing) + QStringLiteral(")");
}

} // namespace parlokit
