/*
 * Binds the korvel logo set to its SVG path; values() calls the getter, so the path stands once.
 */
#include "talvano/icons/logos_korvel.h"

namespace talvano::icons {

SvgGenImage logos_korvel::masterLogo() const {
    return SvgGenImage("assets/korvel/logos/master_logo.svg");
}

std::vector<SvgGenImage> logos_korvel::values() const {
    return {
        masterLogo(),
    };
}

} // namespace talvano::icons
