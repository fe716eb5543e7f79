/*
 * Translates between cursor members and their names through one table, where a member's numeric
 * value is the index of its name. Both directions rely on that order, so a new cursor must be
 * added at the same place in the enumeration and in the table.
 */
#include "webpane/src/cursor/get_cursor_by_name.h"

#include <array>

namespace webpane {

namespace {

// In the order of SystemMouseCursor.
constexpr std::array<const char*, 36> names = {
    "none",
    "basic",
    "click",
    "forbidden",
    "wait",
    "progress",
    "contextMenu",
    "help",
    "text",
    "verticalText",
    "cell",
    "precise",
    "move",
    "grab",
    "grabbing",
    "noDrop",
    "alias",
    "copy",
    "disappearing",
    "allScroll",
    "resizeLeftRight",
    "resizeUpDown",
    "resizeUpLeftDownRight",
    "resizeUpRightDownLeft",
    "resizeUp",
    "resizeDown",
    "resizeLeft",
    "resizeRight",
    "resizeUpLeft",
    "resizeUpRight",
    "resizeDownLeft",
    "resizeDownRight",
    "resizeColumn",
    "resizeRow",
    "zoomIn",
    "zoomOut",
};

// Catches a differing length at compile time, but not two swapped names.
static_assert(static_cast<std::size_t>(SystemMouseCursor::zoomOut) + 1 == names.size());

} // namespace

QString cursorName(SystemMouseCursor cursor) {
    return QLatin1String(names.at(static_cast<std::size_t>(cursor)));
}

SystemMouseCursor getCursorByName(const QString& name) {
    // The comparison is case-sensitive: "Click" matches nothing and ends as basic.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i])) {
            return static_cast<SystemMouseCursor>(i);
        }
    }
    return SystemMouseCursor::basic;
}

} // namespace webpane
