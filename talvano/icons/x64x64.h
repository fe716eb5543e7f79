#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <string_view>
#include <vector>

namespace talvano::icons {

// The 64x64 icon set of a design (round call buttons).
class x64x64 {
public:
    static constexpr std::string_view folder = "x64x64";

    virtual ~x64x64() = default;

    virtual Design design() const = 0;

    virtual SvgGenImage rbCallAudio() const = 0;
    virtual SvgGenImage rbCallHangup() const = 0;
    virtual SvgGenImage rbCallVideo() const = 0;

    // Every picture of the set, in file-name order.
    virtual std::vector<SvgGenImage> values() const = 0;
};

} // namespace talvano::icons
