#pragma once

#include "screen_registry.h"

#include <vector>

namespace screens {

// The file-transfer window in each state, receiving and sending.
std::vector<Screen> transferScreens();

} // namespace screens
