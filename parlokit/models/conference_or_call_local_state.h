#pragma once

#include "parlokit/models/call.h"
#include "parlokit/models/conference_layout.h"
#include "parlokit/models/conference_state.h"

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

    // What a call's buttons show: one layout (grid), video muted while none is sent.
    static ConferenceOrCallLocalState fromCall(const Call& call);
    // What a conference's buttons show.
    static ConferenceOrCallLocalState fromConference(const QString& confId,
                                                     const ConferenceState& conference);

    bool operator==(const ConferenceOrCallLocalState&) const = default;
    QString toString() const;
};

} // namespace parlokit
