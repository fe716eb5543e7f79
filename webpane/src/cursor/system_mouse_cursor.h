#pragma once

#include <QString>

namespace webpane {

// The system's mouse cursors a page may ask for, by their own names.
enum class SystemMouseCursor {
    none,
    basic,
    click,
    forbidden,
    wait,
    progress,
    contextMenu,
    help,
    text,
    verticalText,
    cell,
    precise,
    move,
    grab,
    grabbing,
    noDrop,
    alias,
    copy,
    disappearing,
    allScroll,
    resizeLeftRight,
    resizeUpDown,
    resizeUpLeftDownRight,
    resizeUpRightDownLeft,
    resizeUp,
    resizeDown,
    resizeLeft,
    resizeRight,
    resizeUpLeft,
    resizeUpRight,
    resizeDownLeft,
    resizeDownRight,
    resizeColumn,
    resizeRow,
    zoomIn,
    zoomOut,
};

// The cursor's name ("zoomOut" for SystemMouseCursor::zoomOut).
QString cursorName(SystemMouseCursor cursor);

} // namespace webpane
