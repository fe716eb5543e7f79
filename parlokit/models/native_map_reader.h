#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>

#include <optional>

namespace parlokit {

// Checked reading of one record from an engine text map: each read names the record and
// the key in the error it throws (platform::JsonDecodeError), never the value.
class NativeMapReader {
public:
    NativeMapReader(const StringMap& map, const char* record) : _map(map), _record(record) {}

    const QString* find(const char* key) const;
    // DisallowEmptyString; a missing key fails.
    QString required(const char* key) const;
    // Taken unchanged (may be empty); a missing key fails.
    QString text(const char* key) const;
    // BoolNativeJsonConverter, or fallback when the key is missing.
    bool flag(const char* key, bool fallback) const;
    // IntNativeJsonConverter, or fallback when the key is missing; missing and no fallback fails.
    int integer(const char* key, std::optional<int> fallback = std::nullopt) const;
    // StringNativeJsonNullableConverter ("" is none); none when the key is missing.
    std::optional<QString> optionalText(const char* key) const;
    // Throws the error of a value that fits no member of its table.
    [[noreturn]] void fail(const char* key, const char* reason) const;

private:
    const StringMap& _map;
    const char* _record;
};

} // namespace parlokit
