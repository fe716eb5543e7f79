#pragma once

#include "talvano/styles/base_colors.h"

#include <QString>

namespace talvano {

// The window's widget style from the installed colour set: outlined text fields with a
// grey label and the focused border in the secondary colour, a 3-pixel tab underline,
// dividers in the light line colour, buttons with 3-pixel corners, outlined buttons with a white 1-pixel
// border and 25-pixel padding, progress bars at least 5 pixels high.
QString talvanoMaterialStyleSheet(const BaseColors& colors);

} // namespace talvano
