#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

namespace talvano {

// The main window as its last events left it.
struct WindowState {
    QSize size{0, 0}; // logical pixels
    QPoint position{0, 0};
    bool isFullscreen = false;
    bool isMinimized = false;
    bool isMaximized = false;
    bool isFocused = false;
    QString latestEvent = QStringLiteral("hide");

    bool operator==(const WindowState&) const = default;
};

} // namespace talvano
