#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <string_view>
#include <vector>

namespace talvano::icons {

// The pictures of desktop notifications of a design.
class notification {
public:
    static constexpr std::string_view folder = "notification";

    virtual ~notification() = default;

    virtual Design design() const = 0;

    virtual SvgGenImage message() const = 0;

    // Every picture of the set, in file-name order.
    virtual std::vector<SvgGenImage> values() const = 0;
};

} // namespace talvano::icons
