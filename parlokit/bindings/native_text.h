#pragma once

#include "platform/parlo/parlo_abi.h"

#include <QString>

namespace parlokit {

// Texts both ways. A new handle belongs to the caller.

// Copies the text into a temporary zero-terminated UTF-8 buffer, makes the
// engine's text from it and frees the buffer.
parlo_string* stringToFfi(const QString& text);
// Decodes the engine's text as strict UTF-8. A null value pointer raises
// UnsupportedError, invalid bytes FormatError. The handle is not released here.
QString stringFromFfi(parlo_string* handle);
void stringReleaseFfiHandle(parlo_string* handle);
// An optional text that is always present.
parlo_optional_string* stringToFfiNullable(const QString& text);
void stringReleaseFfiHandleNullable(parlo_optional_string* handle);

// Strict UTF-8 decoding of zero-terminated bytes (FormatError on invalid input).
QString decodeStrictUtf8(const char* bytes);

} // namespace parlokit
