#pragma once

#include "talvano/styles/text_style_pair.h"
#include "talvano/styles/typography.h"

namespace talvano {

// The text-style set of a design; like the colour set it carries no data.
class BaseTextStyles {
public:
    virtual ~BaseTextStyles() = default;

    virtual Design design() const = 0;

    const TextStyle& of(const TextStylePair& pair) const { return pair.styleFor(design()); }

    // 14 px, the heavier weight: titles, tab labels, buttons.
    const TextStyle& title() const { return of(typography::title); }
    // 11 px: secondary lines.
    const TextStyle& subtitle() const { return of(typography::subtitle); }
    // 10 px: captions and small labels.
    const TextStyle& caption() const { return of(typography::caption); }

    QFont titleFont() const { return title().font(); }
    QFont subtitleFont() const { return subtitle().font(); }
    QFont captionFont() const { return caption().font(); }
};

} // namespace talvano
