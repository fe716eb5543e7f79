#pragma once

// The JSON value type by name only, for headers that pass it by reference or declare functions
// returning it. Code that reads or builds values includes ordered_json.h (or json.h for the codec).

#include <nlohmann/json_fwd.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

} // namespace platform
