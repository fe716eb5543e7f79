#pragma once

#include "platform/json/ordered_json.h"

namespace parlokit {

// Reads a flag field of a record from the engine's text map: "", "false" and "0"
// (in any letter case) are false, every other text true; writes "true" or "false".
class BoolNativeJsonConverter {
public:
    // A missing (null) value is false; TypeError for a value of another kind.
    static bool fromJson(const platform::Json& value);
    static platform::Json toJson(bool value);
};

} // namespace parlokit
