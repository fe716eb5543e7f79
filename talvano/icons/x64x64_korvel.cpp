/*
 * Supplies the korvel paths for the 64x64 set, one literal per accessor, with values() built from
 * those same accessors.
 */
#include "talvano/icons/x64x64_korvel.h"

namespace talvano::icons {

// The "rb" prefix is part of the file name too, giving rb_call_audio.svg.
SvgGenImage x64x64_korvel::rbCallAudio() const {
    return SvgGenImage("assets/korvel/x64x64/rb_call_audio.svg");
}

SvgGenImage x64x64_korvel::rbCallHangup() const {
    return SvgGenImage("assets/korvel/x64x64/rb_call_hangup.svg");
}

SvgGenImage x64x64_korvel::rbCallVideo() const {
    return SvgGenImage("assets/korvel/x64x64/rb_call_video.svg");
}

std::vector<SvgGenImage> x64x64_korvel::values() const {
    return {
        rbCallAudio(),
        rbCallHangup(),
        rbCallVideo(),
    };
}

} // namespace talvano::icons
