#pragma once

#include <QColor>
#include <QFont>
#include <optional>
#include <string_view>

namespace talvano {

// One text style of a design: normal (upright) style, no decoration. Sizes and
// letter spacing are in device-independent pixels.
struct TextStyle {
    std::string_view family;
    qreal size = 14.0;
    int weight = 400; // CSS scale, 100 to 900
    qreal letterSpacing = 0.0;
    std::optional<QRgb> color; // none: the surrounding text colour

    // The font to draw with; falls back to the system sans-serif family when the
    // style's family is not installed.
    QFont font() const;
    QColor textColor(const QColor& inherited) const { return color ? QColor::fromRgba(*color) : inherited; }

    bool operator==(const TextStyle&) const = default;
};

// The installed family for `wanted`, else the system's general sans-serif family.
QString availableFontFamily(std::string_view wanted);

} // namespace talvano
