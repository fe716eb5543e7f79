#pragma once

// The enumeration tables with their JSON conversions (defined beside the JSON type, so a complete
// Json never converts an enumeration as its underlying integer).

#include "platform/json/enum_names.h"
#include "platform/json/ordered_json.h"
