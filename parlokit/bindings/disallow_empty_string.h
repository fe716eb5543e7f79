#pragma once

#include "platform/json/ordered_json.h"

#include <QString>

namespace parlokit {

// A required text field of a record: "" fails with EmptyStringExceptionException.
class DisallowEmptyString {
public:
    // TypeError for a value that is not a text.
    static QString fromJson(const platform::Json& value);
    static platform::Json toJson(const QString& value);
};

} // namespace parlokit
