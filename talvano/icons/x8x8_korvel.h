/*
 * Declares the korvel version of the 8x8 set, to be used through the x8x8 interface.
 */
#pragma once

#include "talvano/icons/x8x8.h"

namespace talvano::icons {

// Has no state, so creating a second instance gains nothing.
class x8x8_korvel final : public x8x8 {
public:
    Design design() const override { return Design::korvel; }

    SvgGenImage cross() const override;
    SvgGenImage tickDown() const override;
    SvgGenImage tickLeft() const override;
    SvgGenImage tickRight() const override;
    SvgGenImage tickUp() const override;
    SvgGenImage user() const override;

    std::vector<SvgGenImage> values() const override;
};

} // namespace talvano::icons
