#pragma once

#include <string_view>

namespace talvano {

// The application's icon; the host installs the same file as the desktop entry's icon.
inline constexpr std::string_view applicationIconAsset = "assets/korvel/tray/icon.png";

} // namespace talvano
