#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <string_view>
#include <vector>

namespace talvano::icons {

// The logo pictures of a design.
class logos {
public:
    static constexpr std::string_view folder = "logos";

    virtual ~logos() = default;

    virtual Design design() const = 0;

    virtual SvgGenImage masterLogo() const = 0;

    // Every picture of the set, in file-name order.
    virtual std::vector<SvgGenImage> values() const = 0;
};

} // namespace talvano::icons
