#pragma once

#include <QString>

namespace platform {

// What a window reports to its controller's listeners.
enum class WindowEvent {
    close, // the close button (or close()); the window closes only without close prevention
    focus,
    blur,
    maximize,
    unmaximize,
    minimize,
    restore,
    resize, // each step of a resize; Qt gives no separate end of a drag
    move,
    enterFullScreen,
    leaveFullScreen,
    show,
    hide,
};

// "close", "focus", …, "enter-full-screen", "leave-full-screen".
QString windowEventName(WindowEvent event);

} // namespace platform
