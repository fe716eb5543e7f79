/*
 * Turns a flag of the engine's text map into a bool and back, testing for null, then boolean, then
 * text.
 */
#include "parlokit/bindings/bool_native_json_converter.h"

#include "parlokit/bindings/native_errors.h"

#include <QString>

namespace parlokit {

bool BoolNativeJsonConverter::fromJson(const platform::Json& value) {
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).toLower();
        // Spaces are not trimmed: "FALSE" gives false, but "no", "00" and " 0" give true.
        return !(text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("0"));
    }
    throw TypeError("The engine's value is neither a text nor a flag.");
}

platform::Json BoolNativeJsonConverter::toJson(bool value) {
    return value ? "true" : "false";
}

} // namespace parlokit
