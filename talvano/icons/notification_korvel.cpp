/*
 * Binds the korvel notification set to its SVG path; values() reuses message(), so both give the
 * same picture.
 */
#include "talvano/icons/notification_korvel.h"

namespace talvano::icons {

SvgGenImage notification_korvel::message() const {
    return SvgGenImage("assets/korvel/notification/message.svg");
}

std::vector<SvgGenImage> notification_korvel::values() const {
    return {
        message(),
    };
}

} // namespace talvano::icons
