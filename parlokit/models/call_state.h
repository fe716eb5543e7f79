#pragma once

#include <QString>

#include <optional>

namespace parlokit {

// The states the engine reports for a call; `current` is the talking state.
enum class CallState {
    incoming,
    connecting,
    ringing,
    current,
    hangup,
    busy,
    peerBusy,
    failure,
    hold,
    unhold,
    inactive,
    over,
    videoReinviting,
    audioReinviting,
    unknown,
};

// The engine's text ("CURRENT").
QString callStateText(CallState state);
// The member for an engine text; none for a text outside the table.
std::optional<CallState> callStateFromText(const QString& text);
// "CallState.current".
QString toString(CallState state);
// Whether the call is connected: talking, held or renegotiating its media.
bool isTalking(CallState state);

} // namespace parlokit
