#pragma once

#include "talvano/styles/design.h"

#include <QString>

namespace talvano {

// Makes the design's font family the application's, at the toolkit's own size, so that every
// text of every window (menus, dialogs and tool tips included) draws in it; views set only
// sizes and weights. Where the family is not installed the system's sans-serif font draws.
void applyDesignTypeface(Design design);

} // namespace talvano
