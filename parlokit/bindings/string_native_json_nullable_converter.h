#pragma once

#include "platform/json/ordered_json.h"

#include <QString>

#include <optional>

namespace parlokit {

// An optional text field of a record: the engine's "" means no value.
class StringNativeJsonNullableConverter {
public:
    // TypeError for a value that is not a text.
    static std::optional<QString> fromJson(const platform::Json& value);
    static platform::Json toJson(const std::optional<QString>& value);
};

} // namespace parlokit
