/*
 * Turns a WindowEvent into the fixed text that names it; the two full-screen events have hyphens
 * where the enumerators have capitals. The switch has no default, so a compiler can warn when a
 * new enumerator has no name here.
 */
#include "platform/windows/window_event.h"

namespace platform {

QString windowEventName(WindowEvent event) {
    switch (event) {
    case WindowEvent::close:
        return QStringLiteral("close");
    case WindowEvent::focus:
        return QStringLiteral("focus");
    case WindowEvent::blur:
        return QStringLiteral("blur");
    case WindowEvent::maximize:
        return QStringLiteral("maximize");
    case WindowEvent::unmaximize:
        return QStringLiteral("unmaximize");
    case WindowEvent::minimize:
        return QStringLiteral("minimize");
    case WindowEvent::restore:
        return QStringLiteral("restore");
    case WindowEvent::resize:
        return QStringLiteral("resize");
    case WindowEvent::move:
        return QStringLiteral("move");
    case WindowEvent::enterFullScreen:
        return QStringLiteral("enter-full-screen");
    case WindowEvent::leaveFullScreen:
        return QStringLiteral("leave-full-screen");
    case WindowEvent::show:
        return QStringLiteral("show");
    case WindowEvent::hide:
        return QStringLiteral("hide");
    }
    // Reached only by a value that is none of the enumerators; the result is a null string.
    return QString();
}

} // namespace platform
