/*
 * Defines the program's JSON value and teaches the JSON library to convert QString and
 * table-backed enumerations. Assigning to a Json or reading from it picks one of the
 * adl_serializer specialisations: texts pass through UTF-8, enumerations through enumToJson() and
 * enumFromJson(), which look the member up in the enumeration's table. A value that fits neither
 * is reported as JsonDecodeError, with a message that names types and not the text read.
 */
#pragma once

#include "platform/json/enum_names.h"
#include "platform/json/json_decode_error.h"
#include "platform/json/json_instances.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// One JSON value type for the whole program: keeps the key order of objects and
// tells an integer (5) from a real (5.0).
using Json = nlohmann::ordered_json;

} // namespace platform

// QString converts as UTF-8 text: `Json j = text;`, `j.get<QString>()`.
template <> struct nlohmann::adl_serializer<QString> {
    template <typename BasicJson> static void to_json(BasicJson& json, const QString& text) {
        json = text.toStdString();
    }
    template <typename BasicJson> static void from_json(const BasicJson& json, QString& text) {
        // Checked first so that a number or null gives a JsonDecodeError rather than the library's
        // own exception.
        if (!json.is_string())
            throw platform::JsonDecodeError(std::string("must be a string but is ") + json.type_name());
        const auto& utf8 = json.template get_ref<const typename BasicJson::string_t&>();
        text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
};

namespace platform {

namespace detail {

inline std::string jsonTypeMismatch(std::string_view expected, const Json& value) {
    return "must be " + std::string(expected) + " but is " + value.type_name();
}

} // namespace detail

template <JsonEnum E> Json enumToJson(E member) {
    const auto wire = enumWire(member);
    // A member without a wire value is written as null.
    if (!wire)
        return nullptr;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*wire)>, std::string_view>)
        return std::string(*wire);
    else
        return *wire;
}

// Missing and null take `fallback`, then the table's unknown member, then fail. A present value is
// looked up in the table. One of the wrong JSON type also prefers `fallback`, but only if the
// table has an unknown member; otherwise it fails. One of the right type that names no member
// becomes the unknown member even when a fallback is given, or fails without one.
template <JsonEnum E> E enumFromJson(const Json* value, std::optional<E> fallback) {
    const auto& table = enumTable<E>();
    const bool missing = value == nullptr || value->is_null();
    if (missing) {
        if (fallback)
            return *fallback;
        if (table.unknown)
            return *table.unknown;
        throw JsonDecodeError(value ? "is null" : "is missing");
    }
    using Table = std::remove_cvref_t<decltype(table)>;
    // Whether the value has the wire's JSON type, and the member it names if any.
    bool wireType = false;
    std::optional<E> member;
    if constexpr (Table::integerWire) {
        wireType = value->is_number_integer();
        // An unsigned value above INT64_MAX, such as 9223372036854775808, would turn negative in
        // the conversion and could match the wrong member. It stays unmatched while wireType is
        // true, so it ends like an unlisted number.
        const bool fits =
            wireType && (!value->is_number_unsigned() ||
                         value->template get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
        if (fits)
            member = enumFromWire(table, value->template get<std::int64_t>());
    } else {
        wireType = value->is_string();
        if (wireType) {
            const auto& text = value->template get_ref<const std::string&>();
            for (const auto& entry : table.entries) {
                const bool equal = table.match == EnumMatch::ignoreCase
                                       ? detail::equalsIgnoringCase(text, entry.wire)
                                       : text == entry.wire;
                if (equal) {
                    member = entry.member;
                    break;
                }
            }
        }
    }
    if (member)
        return *member;
    if (!wireType) {
        if (table.unknown)
            return fallback ? *fallback : *table.unknown;
        throw JsonDecodeError(
            detail::jsonTypeMismatch(Table::integerWire ? "an integer" : "a string", *value));
    }
    if (table.unknown)
        return *table.unknown;
    throw JsonDecodeError("is not a member of " + std::string(table.name));
}

// A reference cannot be missing, so only null counts as absent here.
template <JsonEnum E> E enumFromJson(const Json& value, std::optional<E> fallback) {
    return enumFromJson<E>(&value, fallback);
}

} // namespace platform

// nlohmann would write an enumeration as its underlying integer: route it through the table.
template <typename E>
requires platform::JsonEnum<E>
struct nlohmann::adl_serializer<E, void> {
    static void to_json(platform::Json& json, const E& member) { json = platform::enumToJson(member); }
    static E from_json(const platform::Json& json) { return platform::enumFromJson<E>(&json); }
};
