/*
 * Declares the korvel version of the 64x64 set, to be used through the x64x64 interface.
 */
#pragma once

#include "talvano/icons/x64x64.h"

namespace talvano::icons {

// Holds no data; its handles outlive it.
class x64x64_korvel final : public x64x64 {
public:
    Design design() const override { return Design::korvel; }

    SvgGenImage rbCallAudio() const override;
    SvgGenImage rbCallHangup() const override;
    SvgGenImage rbCallVideo() const override;

    std::vector<SvgGenImage> values() const override;
};

} // namespace talvano::icons
