/*
 * Takes three quarters of the screen height, so 1080 gives 810, and treats a height of zero or
 * less like a missing screen.
 */
#include "talvano/main_window/min_window_height.h"

namespace talvano {

double minWindowHeightFor(const std::optional<ScreenInfo>& screen) {
    if (!screen || screen->frame.height() <= 0) {
        return 800.0;
    }
    return screen->frame.height() * 0.75;
}

} // namespace talvano
