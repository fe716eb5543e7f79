#pragma once

#include "webpane/src/cursor/system_mouse_cursor.h"

#include <QString>

namespace webpane {

// The cursor of the same name; any name it does not know gives the basic cursor.
SystemMouseCursor getCursorByName(const QString& name);

} // namespace webpane
