#pragma once

#include "talvano/styles/color_pair.h"

// The colours views share, each with its value in both designs.
namespace talvano::palette {

// App bars, alert buttons, menus, the call state badge, the campaign panel.
inline constexpr ColorPair primary{0xFF0068B4, 0xFF527EDB};
// Error and warning texts, hang-up and missed-call marks.
inline constexpr ColorPair alert{0xFFF86167, 0xFFCD3C14};
// Secondary texts and labels, cancel buttons.
inline constexpr ColorPair grey{0xFFAAAAAA, 0xFF999999};
// Positive states: answer, online, finished campaign.
inline constexpr ColorPair positive{0xFF69E0A0, 0xFF32C832};
// Tab labels, alert texts.
inline constexpr ColorPair text{0xFF181818, 0xFF000000};
// Borders and separators.
inline constexpr ColorPair border{0xFFE6E6E6, 0xFFDDDDDD};
// Intermediate states in call badges and contact tiles.
inline constexpr ColorPair warning{0xFFFFA556, 0xFFFF7900};
// Light backgrounds: dialler, search field, progress bar.
inline constexpr ColorPair lightBackground{0xFFF8F8F8, 0xFFEEEEEE};
// Links, sliders and highlights; the same blue in both designs.
inline constexpr ColorPair selection{0xFF33A6F3, 0xFF33A6F3};

} // namespace talvano::palette
