#pragma once

#include "talvano/styles/design.h"

#include <QColor>

namespace talvano {

// One colour of the palette as each design draws it (ARGB).
struct ColorPair {
    QRgb korvel;
    QRgb velmor;

    constexpr QRgb rgbaFor(Design design) const { return design == Design::velmor ? velmor : korvel; }
    QColor colorFor(Design design) const { return QColor::fromRgba(rgbaFor(design)); }

    bool operator==(const ColorPair&) const = default;
};

} // namespace talvano
