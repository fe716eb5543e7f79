#pragma once

#include "talvano/icons/svg_gen_image.h"
#include "talvano/styles/design.h"

#include <string_view>
#include <vector>

namespace talvano::icons {

// The 24x24 icon set of a design.
class x24x24 {
public:
    static constexpr std::string_view folder = "x24x24";

    virtual ~x24x24() = default;

    virtual Design design() const = 0;

    virtual SvgGenImage audioOff() const = 0;
    virtual SvgGenImage audioOn() const = 0;
    virtual SvgGenImage callAudio() const = 0;
    virtual SvgGenImage callPause() const = 0;
    virtual SvgGenImage callRecording() const = 0;
    virtual SvgGenImage callTransfer() const = 0;
    virtual SvgGenImage microOff() const = 0;
    virtual SvgGenImage microOn() const = 0;
    virtual SvgGenImage videoOff() const = 0;
    virtual SvgGenImage videoOn() const = 0;

    // Every picture of the set, in file-name order.
    virtual std::vector<SvgGenImage> values() const = 0;
};

} // namespace talvano::icons
