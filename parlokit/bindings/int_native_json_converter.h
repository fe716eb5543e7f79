#pragma once

#include "platform/json/ordered_json.h"

namespace parlokit {

// Reads an integer field of a record from the engine's text map: a decimal text
// or an integer; writes it back as decimal text.
class IntNativeJsonConverter {
public:
    // FormatError for a text that is not an integer; TypeError for a missing (null)
    // value or any other kind.
    static int fromJson(const platform::Json& value);
    static platform::Json toJson(int value);
};

} // namespace parlokit
