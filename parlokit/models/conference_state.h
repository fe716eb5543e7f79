#pragma once

#include "parlokit/models/conference_layout.h"
#include "parlokit/models/conference_participant.h"

#include <QList>
#include <QString>

namespace parlokit {

// The local controls, layout and participants of one conference.
struct ConferenceState {
    bool isRecording = false;
    // Hosted here: the engine listed the conference among its own when the state was made.
    bool isServer = false;
    ConferenceLayout layout = ConferenceLayout::grid;
    bool isLocalAudioMuted = false;
    bool isLocalVideoMuted = true;
    bool removed = false;
    bool hold = false;
    bool desktopSharing = false;
    QList<ConferenceLayout> availableLayouts{ConferenceLayout::grid, ConferenceLayout::oneBig,
                                             ConferenceLayout::oneBigWithSmall};
    QList<ConferenceParticipant> participants;

    bool operator==(const ConferenceState&) const = default;
    QString toString() const;
};

} // namespace parlokit
