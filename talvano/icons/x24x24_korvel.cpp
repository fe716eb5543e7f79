/*
 * Supplies the korvel paths for the 24x24 set. Each accessor returns a handle to one literal path
 * under assets/korvel/x24x24 without touching the file, and values() collects the handles by
 * calling the accessors.
 */
#include "talvano/icons/x24x24_korvel.h"

namespace talvano::icons {

// The off and on states are separate files, so a toggle button has to switch handles, not colours.
SvgGenImage x24x24_korvel::audioOff() const {
    return SvgGenImage("assets/korvel/x24x24/audio_off.svg");
}

SvgGenImage x24x24_korvel::audioOn() const {
    return SvgGenImage("assets/korvel/x24x24/audio_on.svg");
}

SvgGenImage x24x24_korvel::callAudio() const {
    return SvgGenImage("assets/korvel/x24x24/call_audio.svg");
}

SvgGenImage x24x24_korvel::callPause() const {
    return SvgGenImage("assets/korvel/x24x24/call_pause.svg");
}

SvgGenImage x24x24_korvel::callRecording() const {
    return SvgGenImage("assets/korvel/x24x24/call_recording.svg");
}

SvgGenImage x24x24_korvel::callTransfer() const {
    return SvgGenImage("assets/korvel/x24x24/call_transfer.svg");
}

// Shares its file name with the 16x16 picture; only the folder tells the two paths apart.
SvgGenImage x24x24_korvel::microOff() const {
    return SvgGenImage("assets/korvel/x24x24/micro_off.svg");
}

SvgGenImage x24x24_korvel::microOn() const {
    return SvgGenImage("assets/korvel/x24x24/micro_on.svg");
}

SvgGenImage x24x24_korvel::videoOff() const {
    return SvgGenImage("assets/korvel/x24x24/video_off.svg");
}

SvgGenImage x24x24_korvel::videoOn() const {
    return SvgGenImage("assets/korvel/x24x24/video_on.svg");
}

std::vector<SvgGenImage> x24x24_korvel::values() const {
    // Read row by row, this is file-name order: audio_off comes before audio_on because "f" sorts
    // before "n".
    return {
        audioOff(),     audioOn(),  callAudio(), callPause(), callRecording(),
        callTransfer(), microOff(), microOn(),   videoOff(),  videoOn(),
    };
}

} // namespace talvano::icons
