/*
 * Supplies the korvel paths for the 8x8 set; the accessors only build handles, and values()
 * gathers them.
 */
#include "talvano/icons/x8x8_korvel.h"

namespace talvano::icons {

SvgGenImage x8x8_korvel::cross() const {
    return SvgGenImage("assets/korvel/x8x8/cross.svg");
}

// Each direction has a file of its own, so no caller needs to rotate a picture.
SvgGenImage x8x8_korvel::tickDown() const {
    return SvgGenImage("assets/korvel/x8x8/tick_down.svg");
}

SvgGenImage x8x8_korvel::tickLeft() const {
    return SvgGenImage("assets/korvel/x8x8/tick_left.svg");
}

SvgGenImage x8x8_korvel::tickRight() const {
    return SvgGenImage("assets/korvel/x8x8/tick_right.svg");
}

SvgGenImage x8x8_korvel::tickUp() const {
    return SvgGenImage("assets/korvel/x8x8/tick_up.svg");
}

SvgGenImage x8x8_korvel::user() const {
    return SvgGenImage("assets/korvel/x8x8/user.svg");
}

std::vector<SvgGenImage> x8x8_korvel::values() const {
    // Kept in file-name order by hand: down, left, right, up is alphabetical, not clockwise.
    return {
        cross(), tickDown(), tickLeft(), tickRight(), tickUp(), user(),
    };
}

} // namespace talvano::icons
