/*
 * Reads typed values out of a text map. Lookups go through find, and a value that is present then
 * goes through a converter, except in text, which hands it back as it stands. A missing key is an
 * error, a fallback or no value depending on the method, while a failed conversion becomes a
 * JsonDecodeError carrying the record and the key. The reader keeps only a reference to the map
 * and the pointer to the record name, so both must outlive it.
 */
#include "parlokit/models/native_map_reader.h"

#include "parlokit/bindings/bool_native_json_converter.h"
#include "parlokit/bindings/disallow_empty_string.h"
#include "parlokit/bindings/int_native_json_converter.h"
#include "parlokit/bindings/native_errors.h"
#include "parlokit/bindings/string_native_json_nullable_converter.h"

#include "platform/json/json_decode_error.h"
#include "platform/json/ordered_json.h"

#include <exception>

namespace parlokit {

namespace {

// Runs one converter and turns its failure into an error that names the key.
template <class F> auto converted(const char* record, const char* key, F&& f) -> decltype(f()) {
    // Handlers are tried in order, so the two specific ones must stand before the general one. A
    // JsonDecodeError from a converter is rebuilt from its reason alone, which puts this record
    // and key in place of its own.
    try {
        return f();
    } catch (const EmptyStringExceptionException&) {
        throw platform::JsonDecodeError(record, key, "must not be empty");
    } catch (const platform::JsonDecodeError& e) {
        throw platform::JsonDecodeError(record, key, e.reason());
    } catch (const std::exception& e) {
        throw platform::JsonDecodeError(record, key, e.what());
    }
}

} // namespace

// The pointer leads into the caller's map and is usable only as long as that entry exists.
const QString* NativeMapReader::find(const char* key) const {
    const auto it = _map.find(QString::fromLatin1(key));
    return it == _map.end() ? nullptr : &it->second;
}

void NativeMapReader::fail(const char* key, const char* reason) const {
    throw platform::JsonDecodeError(_record, key, reason);
}

QString NativeMapReader::required(const char* key) const {
    const QString* value = find(key);
    if (!value)
        fail(key, "is required");
    // fail does not return, so value is not null here.
    return converted(_record, key, [&] { return DisallowEmptyString::fromJson(platform::Json(*value)); });
}

QString NativeMapReader::text(const char* key) const {
    const QString* value = find(key);
    if (!value)
        fail(key, "is required");
    return *value;
}

bool NativeMapReader::flag(const char* key, bool fallback) const {
    const QString* value = find(key);
    if (!value)
        return fallback;
    // The fallback covers absence only; a value that is present but cannot be converted throws.
    return converted(_record, key, [&] { return BoolNativeJsonConverter::fromJson(platform::Json(*value)); });
}

int NativeMapReader::integer(const char* key, std::optional<int> fallback) const {
    const QString* value = find(key);
    if (!value) {
        // This tests whether a fallback was given, not its value, so a fallback of 0 is returned
        // as 0.
        if (!fallback)
            fail(key, "is required");
        return *fallback;
    }
    return converted(_record, key, [&] { return IntNativeJsonConverter::fromJson(platform::Json(*value)); });
}

std::optional<QString> NativeMapReader::optionalText(const char* key) const {
    const QString* value = find(key);
    if (!value)
        return std::nullopt;
    return converted(_record, key,
                     [&] { return StringNativeJsonNullableConverter::fromJson(platform::Json(*value)); });
}

} // namespace parlokit
