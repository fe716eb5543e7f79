#pragma once

#include "support/engine_stand_in.h"

namespace screens {

// Ends the engine the call screens keep between renders, so a screen that starts an engine
// of its own can. The call screens start theirs again when next asked.
void endCallDemo();
// Starts that engine (once per run) for a screen that lists its devices.
void startCallDemo();

} // namespace screens
