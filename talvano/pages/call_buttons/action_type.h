#pragma once

namespace talvano {

// The call-control actions, in the order the call view asks for their buttons.
enum class ActionType { microMute, soundMute, videoOn, hold, rec, transfer, dtmf, desktop, layout };

} // namespace talvano
