#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>

#include <optional>

namespace parlokit {

// One participant of a conference as the engine's conference-info event describes it.
struct ConferenceParticipant {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool videoMuted = false;
    bool recording = false;
    bool active = false;
    bool isModerator = false;
    bool handRaised = false;
    bool audioModeratorMuted = false;
    QString uri;
    std::optional<QString> sinkId;
    std::optional<QString> device;
    std::optional<QString> callId;
    bool voiceActivity = false;
    bool audioLocalMuted = false;

    bool operator==(const ConferenceParticipant&) const = default;

    // Checked: the first failing key fails the whole reading (platform::JsonDecodeError naming it).
    static ConferenceParticipant fromJson(const StringMap& map);
    StringMap toJson() const;
    QString toString() const;
};

} // namespace parlokit
