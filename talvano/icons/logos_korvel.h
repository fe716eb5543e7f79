/*
 * Declares the korvel logo set, which fixes its design inline and leaves the pictures to the
 * source file.
 */
#pragma once

#include "talvano/icons/logos.h"

namespace talvano::icons {

class logos_korvel final : public logos {
public:
    Design design() const override { return Design::korvel; }

    SvgGenImage masterLogo() const override;

    std::vector<SvgGenImage> values() const override;
};

} // namespace talvano::icons
