#include "parlokit/models/conference_or_call_local_state.h"

#include <QStringList>

namespace parlokit {

namespace {

QString localStateFlagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString ConferenceOrCallLocalState::toString() const {
    QStringList layouts;
    for (const ConferenceLayout l : availableLayouts)
        layouts << parlokit::toString(l);
    return QStringLiteral("ConferenceOrCallLocalState(isRecording: ") + localStateFlagText(isRecording) +
           QStringLiteral(", audioMuted: ") + localStateFlagText(audioMuted) +
           QStringLiteral(", videoMuted: ") + localStateFlagText(videoMuted) +
           QStringLiteral(", audioPlaying: ") + localStateFlagText(audioPlaying) +
           QStringLiteral(", hold: ") + localStateFlagText(hold) + QStringLiteral(", isConference: ") +
           localStateFlagText(isConference) + QStringLiteral(", id: ") + id + QStringLiteral(", layout: ") +
           parlokit::toString(layout) + QStringLiteral(", availableLayouts: [") +
           layouts.join(QStringLiteral(", ")) + QStringLiteral("], desktopSharing: ") +
           localStateFlagText(desktopSharing) + QStringLiteral(")");
}

} // namespace parlokit
