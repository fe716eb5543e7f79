#pragma once

#include "talvano/models/engine_instance.h"

#include <optional>

namespace talvano {

// The main window's minimum height after sign-in: three quarters of the screen's height.
// Qt's screen frame is already in logical pixels, so the scale factor does not enter.
// Without screen information it is 800.
double minWindowHeightFor(const std::optional<ScreenInfo>& screen);

} // namespace talvano
