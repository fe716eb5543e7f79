#pragma once

#include "screen_registry.h"

namespace screens {

// The call view of a video call on the engine stand-in, with its moving test pattern.
void videoCallViewScreen(ScreenContext& context);

} // namespace screens
