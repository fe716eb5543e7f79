#pragma once

#include "talvano/icons/svg_gen_image.h"

#include <string_view>

// Pictures drawn by fixed path, whatever set is installed.
namespace talvano::fixed_assets {

// The tray icon (both designs use the velmor files): .ico on Windows, .png elsewhere.
inline constexpr std::string_view trayIconPng = "assets/velmor/tray/icon.png";
inline constexpr std::string_view trayIconIco = "assets/velmor/tray/icon.ico";
#ifdef Q_OS_WIN
inline constexpr std::string_view trayIcon = trayIconIco;
#else
inline constexpr std::string_view trayIcon = trayIconPng;
#endif

// The default image of desktop notifications.
inline constexpr std::string_view notificationIconPng = "assets/korvel/tray/icon.png";
inline constexpr SvgGenImage notificationMessage{"assets/korvel/notification/message.svg"};

// The hidden-keypad toggle of the call screen.
inline constexpr SvgGenImage keyboardOff{"assets/korvel/x48x48/keyboard_off.svg"};

} // namespace talvano::fixed_assets
