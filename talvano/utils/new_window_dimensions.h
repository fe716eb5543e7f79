#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/log/logger.h"
#include "talvano/models/engine_instance.h"
#include "talvano/models/window_type.h"

#include <array>
#include <optional>

namespace talvano {

// The first size [width, height] of a chat or file-transfer window on the main window's
// screen (base sizes without one); logs it at debug level. Throws std::invalid_argument
// for the main window.
std::array<double, 2> newWindowDimensions(WindowType type, const std::optional<ScreenInfo>& screen,
                                          platform::Logger& log);

} // namespace talvano
