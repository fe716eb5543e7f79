#pragma once

#include "talvano/models/window_type.h"

#include <QStringList>

namespace talvano {

// The window type named by "windowType" in the JSON object of the third start
// argument; main for anything else (no third argument, not JSON, not an object, a
// missing or unknown value).
WindowType detectWindowType(const QStringList& arguments);

} // namespace talvano
