#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <string_view>
#include <vector>

namespace talvano::icons {

// The 8x8 icon set of a design.
class x8x8 {
public:
    static constexpr std::string_view folder = "x8x8";

    virtual ~x8x8() = default;

    virtual Design design() const = 0;

    virtual SvgGenImage cross() const = 0;
    virtual SvgGenImage tickDown() const = 0;
    virtual SvgGenImage tickLeft() const = 0;
    virtual SvgGenImage tickRight() const = 0;
    virtual SvgGenImage tickUp() const = 0;
    virtual SvgGenImage user() const = 0;

    // Every picture of the set, in file-name order.
    virtual std::vector<SvgGenImage> values() const = 0;
};

} // namespace talvano::icons
