/*
 * Holds one table that pairs each call state with its member name and the engine's text, the
 * conversions that read it, and the test for a connected call.
 */
#include "parlokit/models/call_state.h"

#include "platform/json/enum_table.h"

namespace parlokit {

namespace {
// The second column serves toString(), the third the conversions to and from engine text:
// "PEER_BUSY" reads as peerBusy and shows as "CallState.peerBusy". A new state needs a row here to
// be converted.
constexpr auto kCallStateNames = platform::strictEnum<CallState>(
    "CallState", {{CallState::incoming, "incoming", "INCOMING"},
                  {CallState::connecting, "connecting", "CONNECTING"},
                  {CallState::ringing, "ringing", "RINGING"},
                  {CallState::current, "current", "CURRENT"},
                  {CallState::hangup, "hangup", "HANGUP"},
                  {CallState::busy, "busy", "BUSY"},
                  {CallState::peerBusy, "peerBusy", "PEER_BUSY"},
                  {CallState::failure, "failure", "FAILURE"},
                  {CallState::hold, "hold", "HOLD"},
                  {CallState::unhold, "unhold", "UNHOLD"},
                  {CallState::inactive, "inactive", "INACTIVE"},
                  {CallState::over, "over", "OVER"},
                  {CallState::videoReinviting, "videoReinviting", "VIDEO_REINVITING"},
                  {CallState::audioReinviting, "audioReinviting", "AUDIO_REINVITING"},
                  {CallState::unknown, "unknown", "UNKNOWN"}});
} // namespace

QString callStateText(CallState state) {
    return platform::enumWireText(kCallStateNames, state);
}

std::optional<CallState> callStateFromText(const QString& text) {
    return platform::enumFromWire(kCallStateNames, text.toStdString());
}

QString toString(CallState state) {
    return platform::enumText(kCallStateNames, state);
}

// States not listed, ringing and connecting among them, fall to the default, so a new state counts
// as not connected until it is added here.
bool isTalking(CallState state) {
    switch (state) {
    case CallState::current:
    case CallState::hold:
    case CallState::unhold:
    case CallState::videoReinviting:
    case CallState::audioReinviting:
        return true;
    default:
        return false;
    }
}

} // namespace parlokit
