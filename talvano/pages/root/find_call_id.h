#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/call_state.h"
#include "parlokit/models/call_type.h"

#include "platform/state/state.h"

#include <QString>

#include <optional>
#include <vector>

namespace talvano {

// The first active call, in the order of the active set, whose state and direction are
// listed. None while the engine's call state holder does not exist yet.
std::optional<QString> findCallId(platform::ProviderContainer& container,
                                  const std::vector<parlokit::CallState>& states,
                                  const std::vector<parlokit::CallType>& directions);

// Enter: answers the first ringing incoming call with its current media. True when one was answered.
bool answerRingingCall(platform::ProviderContainer& container);
// Escape: hangs up the first call that talks, connects, holds or rings, in either direction.
bool hangUpCurrentCall(platform::ProviderContainer& container);

} // namespace talvano
