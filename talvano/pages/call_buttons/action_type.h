#pragma once

#include "parlokit/views/action_type.h"

namespace talvano {

// The call-control actions, in the order the call view asks for their buttons.
using ActionType = parlokit::ActionType;

} // namespace talvano
