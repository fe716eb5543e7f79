/*
 * Builds the one-line text form of a conference. Both lists are turned into strings first, so the
 * final expression only has to join them, and an empty participant list reads "participants: []".
 */
#include "parlokit/models/conference_state.h"

#include "parlokit/models/flag_text.h"

#include <QStringList>

namespace parlokit {

QString ConferenceState::toString() const {
    QStringList layouts;
    // The namespace has to be spelled out here: inside this member a plain toString would find
    // ConferenceState::toString, which takes no argument and hides the free function.
    for (const ConferenceLayout l : availableLayouts)
        layouts << parlokit::toString(l);
    QStringList people;
    for (const ConferenceParticipant& p : participants)
        people << p.toString();
    return QStringLiteral("ConferenceState(isRecording: ") + flagText(isRecording) +
           QStringLiteral(", isServer: ") + flagText(isServer) + QStringLiteral(", layout: ") +
           parlokit::toString(layout) + QStringLiteral(", isLocalAudioMuted: ") +
           flagText(isLocalAudioMuted) + QStringLiteral(", isLocalVideoMuted: ") +
           flagText(isLocalVideoMuted) + QStringLiteral(", removed: ") + flagText(removed) +
           QStringLiteral(", hold: ") + flagText(hold) + QStringLiteral(", desktopSharing: ") +
           flagText(desktopSharing) + QStringLiteral(", availableLayouts: [") +
           layouts.join(QStringLiteral(", ")) + QStringLiteral("], participants: [") +
           people.join(QStringLiteral(", ")) + QStringLiteral("])");
}

} // namespace parlokit
