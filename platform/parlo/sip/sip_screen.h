#pragma once

#include <optional>
#include <string>

struct _MSFactory;

namespace platform::parlo::sip {

// The X11 screen the process runs on ($DISPLAY) as a camera of the stack: never listed among the cameras,
// chosen while the screen is shared.
inline constexpr const char* screenCamera = "Screen: main";
// Shared screens send at most this many pictures a second, whatever the camera's rate.
inline constexpr float screenMaxFps = 10;

struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// "display://main <width>x<height> +<x>x<y>": the part of the screen to share; nothing for any other text.
std::optional<ScreenArea> parseDisplaySource(const std::string& resource);
// The resource text for an area, as parseDisplaySource reads it.
std::string displaySource(const ScreenArea& area);

// Makes the screen camera known to the factory's camera manager (once per factory).
void registerScreenCamera(_MSFactory* factory);
// The area the screen camera captures from its next start; false when the factory has no screen camera.
bool setScreenArea(_MSFactory* factory, const ScreenArea& area);
// Whether the X server of $DISPLAY answers; the reason in `error` when it does not.
bool screenReachable(std::string& error);

} // namespace platform::parlo::sip
