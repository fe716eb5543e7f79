#pragma once

#include <QString>

namespace parlokit {

// What a call does once it is first talking.
enum class CallEstablishedOperation { turnOnVideo, addToConference };
// What a call does at its next media negotiation.
enum class MediaNegotiationOperation { turnOnVideo };
// Failures the call screen shows.
enum class CallError { videoReinviteError };

// "CallEstablishedOperation.turnOnVideo" and so on.
QString toString(CallEstablishedOperation operation);
QString toString(MediaNegotiationOperation operation);
QString toString(CallError error);

} // namespace parlokit
