/*
 * Moves text between QString and the engine's string handles as UTF-8. Outgoing text becomes a new
 * handle; incoming text is read through the handle's value pointer and passed to decodeStrictUtf8,
 * so a null pointer and bad bytes end in different exceptions.
 */
#include "parlokit/bindings/native_text.h"

#include "parlokit/bindings/library_context.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/native_handle.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstring>

namespace parlokit {

parlo_string* stringToFfi(const QString& text) {
    auto create = PARLOKIT_ONCE(parlokit_std_string_create_handle);
    const QByteArray buffer = text.toUtf8(); // zero-terminated; freed on return
    return create(buffer.constData());
}

QString decodeStrictUtf8(const char* bytes) {
    const auto length = static_cast<qsizetype>(std::strlen(bytes));
    // A lenient decode would hide corrupted engine data behind replacement characters;
    // a leading byte-order mark is a character of the text like any other.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes, length));
    // Stateless decoding also counts a sequence cut off at the end as an error, so a final lone
    // byte C3 raises FormatError here.
    if (decoder.hasError())
        throw FormatError("The engine's text is not valid UTF-8.");
    return text;
}

QString stringFromFfi(parlo_string* handle) {
    const char* value = PARLOKIT_ONCE(parlokit_std_string_get_value)(handle);
    if (!value)
        throw UnsupportedError("The engine's text has no value.");
    return decodeStrictUtf8(value);
}

void stringReleaseFfiHandle(parlo_string* handle) {
    PARLOKIT_ONCE(parlokit_std_string_release_handle)(handle);
}

parlo_optional_string* stringToFfiNullable(const QString& text) {
    // The inner handle is needed only while the optional one is made; its owner releases it on
    // return and when the next call throws, leaving the caller just the optional handle.
    NativeHandle<parlo_string> inner(stringToFfi(text));
    return PARLOKIT_ONCE(parlokit_String_create_handle_nullable)(inner.get());
}

void stringReleaseFfiHandleNullable(parlo_optional_string* handle) {
    PARLOKIT_ONCE(parlokit_String_release_handle_nullable)(handle);
}

} // namespace parlokit
