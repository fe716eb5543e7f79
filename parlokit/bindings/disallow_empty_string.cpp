/*
 * Converts a record's text field between JSON and QString. Reading checks the kind, then
 * emptiness; writing checks nothing, so an empty text goes out and fails when read back.
 */
#include "parlokit/bindings/disallow_empty_string.h"

#include "parlokit/bindings/native_errors.h"

namespace parlokit {

QString DisallowEmptyString::fromJson(const platform::Json& value) {
    if (!value.is_string())
        throw TypeError("The engine's value is not a text.");
    const auto& text = value.get_ref<const std::string&>();
    if (text.empty())
        throw EmptyStringExceptionException();
    return QString::fromStdString(text);
}

platform::Json DisallowEmptyString::toJson(const QString& value) {
    return value.toStdString();
}

} // namespace parlokit
