#pragma once

#include "talvano/styles/design.h"
#include "talvano/styles/text_style.h"

namespace talvano {

// One text style as each design draws it.
struct TextStylePair {
    TextStyle korvel;
    TextStyle velmor;

    constexpr const TextStyle& styleFor(Design design) const {
        return design == Design::velmor ? velmor : korvel;
    }

    bool operator==(const TextStylePair&) const = default;
};

} // namespace talvano
