#pragma once

#include "talvano/styles/color_pair.h"
#include "talvano/styles/palette.h"

namespace talvano {

// The colour set of a design. It carries no data: a view asks which design the
// installed set belongs to and takes that design's value of a pair.
class BaseColors {
public:
    virtual ~BaseColors() = default;

    virtual Design design() const = 0;

    QColor of(const ColorPair& pair) const { return pair.colorFor(design()); }
    // For a view's own pairs that are not in the shared palette.
    QColor pick(QRgb korvel, QRgb velmor) const { return of(ColorPair{korvel, velmor}); }

    QColor primary() const { return of(palette::primary); }
    QColor alert() const { return of(palette::alert); }
    QColor grey() const { return of(palette::grey); }
    QColor positive() const { return of(palette::positive); }
    QColor text() const { return of(palette::text); }
    QColor border() const { return of(palette::border); }
    QColor warning() const { return of(palette::warning); }
    QColor lightBackground() const { return of(palette::lightBackground); }
    QColor selection() const { return of(palette::selection); }
};

} // namespace talvano
