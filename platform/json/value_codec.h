/*
 * Converts values between C++ and JSON, and compares and hashes them, picking one branch per type
 * at compile time. decodeValue, encodeValue, equalValue and hashValue recurse through optionals,
 * lists and text maps, and hand records and unions to functions of their own. Decoding is strict:
 * a wrong JSON type or an out-of-range number throws JsonDecodeError, and the container branches
 * pass it their index or key as it unwinds. Branch order matters where a type passes two tests, as
 * bool does, being integral too.
 */
#pragma once

// Conversion of one C++ value to and from JSON, by its type. Fields of records use these through
// their kinds (record_fields.h); the kinds decide what a missing or null value means.

#include "platform/json/date_time_json.h"
#include "platform/json/enum_table.h"
#include "platform/json/json_decode_error.h"
#include "platform/json/json_hash.h"
#include "platform/json/json_union.h"
#include "platform/json/ordered_json.h"
#include "platform/json/record_fields.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// A hand-written type may bring its own conversion.
template <typename T>
concept CustomJson = requires(const Json& j, const T& t) {
    { T::fromJson(j) } -> std::same_as<T>;
    { t.toJson() } -> std::convertible_to<Json>;
};

namespace detail {

// Depends on T so that the static_assert in the last branch fires only when an unsupported type is
// instantiated; a plain false could fail for the template itself.
template <typename T> inline constexpr bool dependentFalse = false;

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T> struct IsList : std::false_type {};
template <typename T> struct IsList<QList<T>> : std::true_type {};
template <typename T> struct IsList<std::vector<T>> : std::true_type {};

// Only maps keyed by QString count, since a JSON object key is text; a map with another key type
// ends at the static_assert unless it brings its own conversion.
template <typename T> struct IsTextMap : std::false_type {};
template <typename T> struct IsTextMap<QMap<QString, T>> : std::true_type {};
template <typename T> struct IsTextMap<std::map<QString, T>> : std::true_type {};

// Declared ahead of use because records and values recurse into each other: a record's fields are
// converted by the functions here, and a record nested in a value goes back to these.
template <JsonRecord R> R decodeRecord(const Json& value);
template <JsonRecord R> Json encodeRecord(const R& record);
template <JsonRecord R> std::size_t hashRecord(const R& record);

// The length is passed explicitly, so a text with an embedded NUL character is not cut short
// there.
inline QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string fromQString(const QString& text) {
    return text.toStdString();
}

template <typename T> T decodeValue(const Json& value);
template <typename T> Json encodeValue(const T& value);
template <typename T> std::size_t hashValue(const T& value);

template <typename V, std::size_t... I>
V decodeAlternative(std::size_t index, const Json& value, std::index_sequence<I...>) {
    // Needs V to be default constructible. An index that matches nothing would return this
    // default, but decodeUnion passes only positions it found in the tag table.
    V result;
    ((index == I ? (void)(result = decodeRecord<std::variant_alternative_t<I, V>>(value)) : (void)0), ...);
    return result;
}

// Reads the tag member, finds its text in the table and decodes the whole object as the
// alternative at the same position. The tags must therefore stand in the order of the variant's
// alternatives.
template <JsonUnionType V> V decodeUnion(const Json& value) {
    const auto& table = UnionTableOf<V>::value;
    if (!value.is_object())
        throw JsonDecodeError(jsonTypeMismatch("an object", value));
    const auto tag = value.find(table.tagKey);
    // Stays "null" both when the tag is missing and when it is null, so the two give the same
    // message.
    std::string shown = "null";
    if (tag != value.end() && tag->is_string()) {
        const auto& text = tag->template get_ref<const std::string&>();
        for (std::size_t i = 0; i < table.tags.size(); ++i)
            if (text == table.tags[i])
                return decodeAlternative<V>(i, value, std::make_index_sequence<std::variant_size_v<V>>{});
        // An unknown text is quoted as it came. A tag of 7 would be shown as 7 and an array as
        // <array>, giving: Invalid union type "<array>"!
        shown = text;
    } else if (tag != value.end() && !tag->is_null()) {
        // Only a text tag is shown; a structured value could hold anything.
        shown = tag->is_structured() ? std::string("<") + tag->type_name() + ">" : tag->dump();
    }
    throw JsonDecodeError(std::string(table.name), std::string(table.tagKey),
                          "Invalid union type \"" + shown + "\"!");
}

template <JsonUnionType V> Json encodeUnion(const V& value) {
    const auto& table = UnionTableOf<V>::value;
    // The record is encoded first and the tag set afterwards, so the tag from the table wins over
    // a record member of the same name.
    Json json = std::visit([](const auto& alternative) { return encodeRecord(alternative); }, value);
    json[std::string(table.tagKey)] = std::string(table.tags[value.index()]);
    return json;
}

// Each branch checks the JSON type before it reads, because the library's own accessors would
// throw their own exceptions or convert silently instead of raising JsonDecodeError.
template <typename T> T decodeValue(const Json& value) {
    if constexpr (std::is_same_v<T, QString>) {
        if (!value.is_string())
            throw JsonDecodeError(jsonTypeMismatch("a string", value));
        return toQString(value.get_ref<const std::string&>());
    } else if constexpr (std::is_same_v<T, bool>) {
        // Must come before the integral branch, which bool would also satisfy. Numbers and texts
        // such as 1 or "true" are refused.
        if (!value.is_boolean())
            throw JsonDecodeError(jsonTypeMismatch("true or false", value));
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // The parser stores 1.0 and 1e3 as floating-point numbers, so they are refused here even
        // though their values are whole.
        if (value.is_number_float())
            throw JsonDecodeError("must be an integer, not a number with a fraction or an exponent");
        if (!value.is_number_integer())
            throw JsonDecodeError(jsonTypeMismatch("an integer", value));
        // The parser keeps non-negative integers as unsigned, and reading a large one as int64_t
        // would wrap to a negative number. Values above INT64_MAX are refused even when T is an
        // unsigned 64-bit type: 9223372036854775808 throws.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (!std::in_range<T>(number) || number > static_cast<std::uint64_t>(INT64_MAX))
                throw JsonDecodeError("is outside the 64-bit integer range");
            return static_cast<T>(number);
        }
        const auto number = value.get<std::int64_t>();
        // Reached by integers stored as signed, such as negative ones. in_range compares by value,
        // so -1 is refused for an unsigned T and -129 for an int8_t.
        if (!std::in_range<T>(number))
            throw JsonDecodeError("is outside the range of its integer type");
        return static_cast<T>(number);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            throw JsonDecodeError(jsonTypeMismatch("a number", value));
        const auto number = value.get<double>();
        // Narrowing a double that does not fit is undefined.
        if constexpr (sizeof(T) < sizeof(double)) {
            // For float, 1e39 is refused because the largest float is about 3.4e38. Infinity and
            // NaN skip this check, since the cast can represent them.
            if (std::isfinite(number) && std::abs(number) > double(std::numeric_limits<T>::max()))
                throw JsonDecodeError("is outside the range of its number type");
        }
        return static_cast<T>(number);
    } else if constexpr (std::is_same_v<T, Json>) {
        // Kept as it is, null included, so a field of this type can carry any JSON.
        return value;
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        if (!value.is_string())
            throw JsonDecodeError(jsonTypeMismatch("an ISO-8601 date-time string", value));
        auto parsed = parseIsoDateTime(value.get_ref<const std::string&>());
        if (!parsed)
            throw JsonDecodeError("is not an ISO-8601 date-time");
        return *parsed;
    } else if constexpr (JsonEnum<T>) {
        return enumFromJson<T>(&value);
    } else if constexpr (JsonRecord<T>) {
        return decodeRecord<T>(value);
    } else if constexpr (JsonUnionType<T>) {
        return decodeUnion<T>(value);
    } else if constexpr (CustomJson<T>) {
        return T::fromJson(value);
    } else if constexpr (IsOptional<T>::value) {
        // Null becomes an empty optional before the inner type sees it; for a nested optional it
        // is the outermost one that is left empty.
        if (value.is_null())
            return std::nullopt;
        return decodeValue<typename T::value_type>(value);
    } else if constexpr (IsList<T>::value) {
        if (!value.is_array())
            throw JsonDecodeError(jsonTypeMismatch("an array", value));
        T list;
        // size() returns a signed type for QList and an unsigned one for std::vector, so the count
        // is cast to whichever the container uses.
        list.reserve(static_cast<decltype(list.size())>(value.size()));
        std::size_t index = 0;
        for (const auto& element : value) {
            try {
                list.push_back(decodeValue<typename T::value_type>(element));
            } catch (JsonDecodeError& error) {
                // Caught by reference and rethrown with a bare throw, so the same error object
                // travels on. In nested lists the innermost index is entered first and the outer
                // ones follow.
                error.enterIndex(index);
                throw;
            }
            ++index;
        }
        return list;
    } else if constexpr (IsTextMap<T>::value) {
        if (!value.is_object())
            throw JsonDecodeError(jsonTypeMismatch("an object", value));
        T map;
        for (const auto& [key, element] : value.items()) {
            try {
                // QMap::insert overwrites an existing key, while std::map::insert would keep the
                // old value; insert_or_assign makes both maps behave alike.
                if constexpr (std::is_same_v<T, QMap<QString, typename T::mapped_type>>)
                    map.insert(toQString(key), decodeValue<typename T::mapped_type>(element));
                else
                    map.insert_or_assign(toQString(key), decodeValue<typename T::mapped_type>(element));
            } catch (JsonDecodeError& error) {
                error.enterMapKey(key);
                throw;
            }
        }
        return map;
    } else {
        static_assert(dependentFalse<T>, "this type has no JSON conversion");
    }
}

template <typename T> Json encodeValue(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
        return fromQString(value);
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T>) {
        return value;
    } else if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        // An invalid date-time has no ISO text, so it is written as null.
        if (!value.isValid())
            return nullptr;
        return isoDateTimeText(value);
    } else if constexpr (JsonEnum<T>) {
        return enumToJson(value);
    } else if constexpr (JsonRecord<T>) {
        return encodeRecord(value);
    } else if constexpr (JsonUnionType<T>) {
        return encodeUnion(value);
    } else if constexpr (CustomJson<T>) {
        return value.toJson();
    } else if constexpr (IsOptional<T>::value) {
        if (!value)
            return nullptr;
        return encodeValue(*value);
    } else if constexpr (IsList<T>::value) {
        // Starting from an explicit array makes an empty list come out as [] and not as null.
        Json array = Json::array();
        // The JSON value has no reserve of its own, so the space is reserved in the array stored
        // inside it.
        array.get_ref<Json::array_t&>().reserve(static_cast<std::size_t>(value.size()));
        for (const auto& element : value)
            array.push_back(encodeValue(element));
        return array;
    } else if constexpr (IsTextMap<T>::value) {
        Json object = Json::object();
        // Both map types iterate by ascending key, so members are added in key order whatever the
        // order of insertion. QMap iterators offer key() and value(), those of std::map a pair,
        // hence the two forms.
        for (auto it = value.begin(); it != value.end(); ++it) {
            if constexpr (std::is_same_v<T, QMap<QString, typename T::mapped_type>>)
                object[fromQString(it.key())] = encodeValue(it.value());
            else
                object[fromQString(it->first)] = encodeValue(it->second);
        }
        return object;
    } else {
        static_assert(dependentFalse<T>, "this type has no JSON conversion");
    }
}

// Equality of one field's values: JSON values key by key (jsonEquals), containers element by
// element through this, everything else (records too) by its own operator==.
template <typename T> bool equalValue(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, Json>) {
        return jsonEquals(a, b);
    } else if constexpr (IsOptional<T>::value) {
        return a.has_value() == b.has_value() && (!a || equalValue(*a, *b));
    } else if constexpr (IsList<T>::value) {
        // The form of std::equal with both end iterators also compares lengths, so a list never
        // equals its own prefix.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto& x, const auto& y) { return equalValue(x, y); });
    } else if constexpr (IsTextMap<T>::value) {
        // Checked first because the loop tests only x against its end; with a shorter b, y would
        // run past it. Both maps are sorted, so equal maps must match pair by pair.
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if constexpr (std::is_same_v<T, QMap<QString, typename T::mapped_type>>) {
                if (x.key() != y.key() || !equalValue(x.value(), y.value()))
                    return false;
            } else if (x->first != y->first || !equalValue(x->second, y->second)) {
                return false;
            }
        }
        return true;
    } else if constexpr (IsVariant<T>::value) {
        // The index test must come first: std::get throws if b holds another alternative. Getting
        // by type also requires the alternatives to be distinct types.
        return a.index() == b.index() &&
               std::visit(
                   [&](const auto& x) {
                       return equalValue(x, std::get<std::remove_cvref_t<decltype(x)>>(b));
                   },
                   a);
    } else {
        return a == b;
    }
}

// Deep hash that agrees with the type's equality as `= default` builds it.
template <typename T> std::size_t hashValue(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
        return qHash(value, 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        // 0.0 and -0.0 compare equal but differ in their bits, so both are hashed as plain zero.
        return std::hash<T>{}(value == T(0) ? T(0) : value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::hash<T>{}(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return hashJson(value);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        // Hashes the instant, because QDateTime equality compares instants: 12:00 UTC and 13:00 at
        // UTC+1 are equal and must hash alike. Invalid values share the hash 0.
        return value.isValid() ? std::hash<qint64>{}(value.toMSecsSinceEpoch()) : 0;
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (JsonRecord<T>) {
        return hashRecord(value);
    } else if constexpr (IsVariant<T>::value) {
        // The alternative's index is mixed in, so two alternatives with equal content need not
        // collide.
        return std::visit(
            [&](const auto& alternative) { return hashCombine(value.index(), hashValue(alternative)); },
            value);
    } else if constexpr (IsOptional<T>::value) {
        return value ? hashCombine(1, hashValue(*value)) : 0;
    } else if constexpr (IsList<T>::value) {
        // Seeding with the size and combining in order lets the length and the position of
        // elements take part in the hash.
        std::size_t seed = static_cast<std::size_t>(value.size());
        for (const auto& element : value)
            seed = hashCombine(seed, hashValue(element));
        return seed;
    } else if constexpr (IsTextMap<T>::value) {
        std::size_t seed = static_cast<std::size_t>(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            if constexpr (std::is_same_v<T, QMap<QString, typename T::mapped_type>>)
                seed = hashCombine(hashCombine(seed, hashValue(it.key())), hashValue(it.value()));
            else
                seed = hashCombine(hashCombine(seed, hashValue(it->first)), hashValue(it->second));
        }
        // A custom type's own hash() is preferred; std::hash is the last resort and fails to
        // compile where it has no specialisation.
        return seed;
    } else if constexpr (requires {
                             { value.hash() } -> std::convertible_to<std::size_t>;
                         }) {
        return value.hash();
    } else {
        return std::hash<T>{}(value);
    }
}

} // namespace detail
} // namespace platform
