#include "parlokit/models/conference_or_call_local_state.h"

#include "parlokit/models/flag_text.h"

#include <QStringList>

namespace parlokit {

QString ConferenceOrCallLocalState::toString() const {
    QStringList layouts;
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
