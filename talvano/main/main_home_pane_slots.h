#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/pages/home_slots/home_pane_slots.h"

namespace talvano {

// The home screen's slots as the main window fills them.
HomePaneSlots mainHomePaneSlots();

} // namespace talvano
