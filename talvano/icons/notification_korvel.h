/*
 * Declares the korvel notification set, which fixes its design inline and leaves the pictures to
 * the source file.
 */
#pragma once

#include "talvano/icons/notification.h"

namespace talvano::icons {

class notification_korvel final : public notification {
public:
    Design design() const override { return Design::korvel; }

    SvgGenImage message() const override;

    std::vector<SvgGenImage> values() const override;
};

} // namespace talvano::icons
