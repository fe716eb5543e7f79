/*
 * Declares the korvel version of the 24x24 set for use through the x24x24 interface, with the
 * paths kept in the source file.
 */
#pragma once

#include "talvano/icons/x24x24.h"

namespace talvano::icons {

// Holds no data, so one instance can serve any number of callers.
class x24x24_korvel final : public x24x24 {
public:
    Design design() const override { return Design::korvel; }

    SvgGenImage audioOff() const override;
    SvgGenImage audioOn() const override;
    SvgGenImage callAudio() const override;
    SvgGenImage callPause() const override;
    SvgGenImage callRecording() const override;
    SvgGenImage callTransfer() const override;
    SvgGenImage microOff() const override;
    SvgGenImage microOn() const override;
    SvgGenImage videoOff() const override;
    SvgGenImage videoOn() const override;

    // Returns a fresh list on each call.
    std::vector<SvgGenImage> values() const override;
};

} // namespace talvano::icons
