#pragma once

#include <QColor>

namespace talvano {

// In HSL: lightness + delta, clamped to 0..1.
QColor shiftLightness(const QColor& color, float delta);

// In HSL: lightness - 0.2 when darken, + 0.25 otherwise, clamped to 0..1.
QColor darkenColor(const QColor& color, bool darken);

// In HSL: lightness - 0.2, clamped to 0..1.
QColor getColorForText(const QColor& color);

} // namespace talvano
