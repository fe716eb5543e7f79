/*
 * Moves a colour's lightness in HSL while hue, saturation and alpha pass through; both fixed
 * shifts go through shiftLightness, so its clamp bounds them too.
 */
#include "talvano/utils/color_helpers.h"

#include <algorithm>

namespace talvano {

QColor shiftLightness(const QColor& color, float delta) {
    float h = 0, s = 0, l = 0, a = 0;
    color.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, std::clamp(l + delta, 0.0f, 1.0f), a);
}

QColor darkenColor(const QColor& color, bool darken) {
    return shiftLightness(color, darken ? -0.2f : 0.25f);
}

QColor getColorForText(const QColor& color) {
    return shiftLightness(color, -0.2f);
}

} // namespace talvano
