#pragma once

#include "parlokit/bindings/native_types.h"
#include "parlokit/models/call_desktop_sharing_mode.h"
#include "parlokit/models/call_state.h"
#include "parlokit/models/call_type.h"

#include <QString>

#include <optional>

namespace parlokit {

// One call as the engine reports it, read from its details map. Immutable by use:
// every change makes a new record.
struct Call {
    QString callId;
    CallState callState = CallState::inactive;
    std::optional<int> sipStatus;
    CallType callType = CallType::outgoing;
    std::optional<QString> videoSource;
    bool videoMuted = false;
    bool isACD = false;
    int groupIdACD = -1;
    bool audioMuted = false;
    bool audioPlaying = true;
    bool audioOnly = false;
    bool transferring = false;
    int talkSecs = 0;
    std::optional<QString> audioCodec;
    QString peerNumber;
    QString accountId;
    std::optional<QString> confId;
    bool isVideoSending = false;
    bool isVideoReceiving = false;
    CallDesktopSharingMode desktopSharing = CallDesktopSharingMode::none;
    bool isRecording = false;

    bool operator==(const Call&) const = default;

    // Checked: the first failing key fails the whole reading (platform::JsonDecodeError naming it).
    static Call fromJson(const StringMap& details);
    StringMap toJson() const;
    // The call from whichever engine account lists it; CallNotFoundException otherwise.
    static Call fromCallId(const QString& callId);
    // A copy in the state of an engine text; ArgumentError for a text outside the table.
    Call updateState(const QString& stateText) const;

    // "Call(callId: ..., callState: CallState.current, ..., isRecording: false)".
    QString toString() const;
};

} // namespace parlokit
