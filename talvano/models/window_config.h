#pragma once

#include "talvano/models/window_type.h"

#include <cstdint>

namespace talvano {

// The multi-window manager's handle of one window; the main window is 0.
struct WindowController {
    std::int64_t windowId = 0;

    bool operator==(const WindowController&) const = default;
};

inline WindowController windowControllerFromId(std::int64_t id) {
    return WindowController{id};
}

// One window's identity.
struct WindowConfig {
    WindowType windowType = WindowType::main;
    WindowController windowController;

    bool operator==(const WindowConfig&) const = default;
};

} // namespace talvano
