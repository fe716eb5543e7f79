/*
 * Reads and writes optional text fields as plain JSON strings, so neither direction produces a
 * JSON null.
 */
#include "parlokit/bindings/string_native_json_nullable_converter.h"

#include "parlokit/bindings/native_errors.h"

namespace parlokit {

std::optional<QString> StringNativeJsonNullableConverter::fromJson(const platform::Json& value) {
    if (!value.is_string())
        throw TypeError("The engine's value is not a text.");
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty())
        return std::nullopt;
    return QString::fromStdString(text);
}

platform::Json StringNativeJsonNullableConverter::toJson(const std::optional<QString>& value) {
    // No value and a present but empty text both become "", and fromJson reads that back as no
    // value.
    return value ? value->toStdString() : std::string();
}

} // namespace parlokit
