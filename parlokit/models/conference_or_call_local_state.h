#pragma once

#include "parlokit/models/conference_layout.h"

#include <QList>
#include <QString>

namespace parlokit {

// What a call-control button shows, taken from a call or a conference.
struct ConferenceOrCallLocalState {
    bool isRecording = false;
    bool audioMuted = false;
    bool videoMuted = false;
    bool audioPlaying = true;
    bool hold = false;
    bool isConference = false;
    QString id;
    ConferenceLayout layout = ConferenceLayout::grid;
    QList<ConferenceLayout> availableLayouts;
    bool desktopSharing = false;

    bool operator==(const ConferenceOrCallLocalState&) const = default;
    QString toString() const;
};

} // namespace parlokit
