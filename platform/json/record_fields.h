#pragma once

// The field table of a record: each field once, with its JSON key, its kind and its member.
// See json.h for an example. Record headers include only this one: it needs the JSON type by name
// only, so they do not pull in the JSON library; the codec (record_codec.h) reads and writes them.

#include "platform/json/enum_names.h"
#include "platform/json/json_decode_error.h"
#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

// By name only: a date-time field needs the type where the codec reads it, not in the table.
class QDateTime;

namespace platform {

// A record declares its fields once in `static auto jsonFields()`.
template <typename R>
concept JsonRecord = std::is_class_v<R> && requires {
    R::jsonFields();
};

namespace detail {
// Defined in value_codec.h.
template <typename T> T decodeValue(const Json& value);
template <typename T> Json encodeValue(const T& value);
} // namespace detail

// The kinds convert only where the codec instantiates them: `J` is always Json, a template
// parameter so that their bodies need the complete JSON type only there.
namespace kind {

// Missing or null fails; a present value must fit the type.
template <typename T> struct Required {
    static constexpr bool reads = true;
    template <typename J = Json> T decode(const J* value) const {
        if (value == nullptr)
            throw JsonDecodeError("is missing");
        if (value->is_null())
            throw JsonDecodeError("is null");
        return detail::decodeValue<T>(*value);
    }
    template <typename J = Json> J encode(const T& value) const { return detail::encodeValue(value); }
};

// Missing or null gives `fallback` (the type's empty value unless the record names another);
// a present value must still fit the type.
template <typename T> struct Tolerant {
    static constexpr bool reads = true;
    T fallback{};
    template <typename J = Json> T decode(const J* value) const {
        if (value == nullptr || value->is_null())
            return fallback;
        return detail::decodeValue<T>(*value);
    }
    template <typename J = Json> J encode(const T& value) const { return detail::encodeValue(value); }
};

// Member is std::optional<T>: missing or null gives nothing, written as null.
template <typename T> struct Optional {
    static constexpr bool reads = true;
    template <typename J = Json> std::optional<T> decode(const J* value) const {
        if (value == nullptr || value->is_null())
            return std::nullopt;
        return detail::decodeValue<T>(*value);
    }
    template <typename J = Json> J encode(const std::optional<T>& value) const {
        return detail::encodeValue(value);
    }
};

// Through the enumeration's table; `fallback` is the default member.
template <typename E> struct Enumeration {
    static constexpr bool reads = true;
    std::optional<E> fallback;
    template <typename J = Json> E decode(const J* value) const { return enumFromJson<E>(value, fallback); }
    template <typename J = Json> J encode(const E& value) const { return enumToJson(value); }
};

// Never read: always holds `value`; written like its type.
template <typename T> struct Fixed {
    static constexpr bool reads = false;
    T value{};
    template <typename J = Json> T decode(const J*) const { return value; }
    template <typename J = Json> J encode(const T& current) const { return detail::encodeValue(current); }
};

} // namespace kind

template <typename R, typename M, typename Kind> struct FieldDef {
    using Record = R;
    using Member = M;

    std::string_view key;
    M R::*member;
    Kind kind;
    std::string_view readKeyName{};
    std::string_view withinKey{};
    bool written = true;
    bool compared = true;
    bool omitNull = false;

    std::string_view readKey() const { return readKeyName.empty() ? key : readKeyName; }

    // Read but not written (direction "in").
    FieldDef readOnly() const {
        auto f = *this;
        f.written = false;
        return f;
    }
    // Read under another key than the one written.
    FieldDef readFrom(std::string_view otherKey) const {
        auto f = *this;
        f.readKeyName = otherKey;
        return f;
    }
    // Read from the object under `objectKey` (missing or null object: the field is missing;
    // a present non-object fails). Such a field is never written.
    FieldDef within(std::string_view objectKey) const {
        auto f = *this;
        f.withinKey = objectKey;
        f.written = false;
        return f;
    }
    // Left out of recordEquals() and jsonHash(), for records whose equality skips the field.
    FieldDef notCompared() const {
        auto f = *this;
        f.compared = false;
        return f;
    }
    // Key left out of the JSON when the value is null.
    FieldDef omitWhenNull() const {
        auto f = *this;
        f.omitNull = true;
        return f;
    }
};

template <typename R, typename... Fields> struct RecordFields {
    std::string_view name;
    std::tuple<Fields...> fields;
};

namespace detail {
template <typename R, typename... Fields> struct RecordOf { using type = R; };
template <typename First, typename... Fields> struct RecordOf<void, First, Fields...> {
    using type = typename First::Record;
};
} // namespace detail

// `record("Name", fields...)`; a record without fields names itself: `record<Item>("Item")`.
template <typename Explicit = void, typename... Fields> auto record(std::string_view name, Fields... fields) {
    using R = typename detail::RecordOf<Explicit, Fields...>::type;
    static_assert(!std::is_void_v<R>, "a record without fields is declared as record<Type>(name)");
    static_assert((std::is_same_v<typename Fields::Record, R> && ...), "all fields belong to one record");
    return RecordFields<R, Fields...>{name, std::tuple<Fields...>(fields...)};
}

// The kinds of field, named as the REST models name them, plus a few the other records need.
namespace field {

template <typename R, typename M, typename K>
FieldDef<R, M, K> make(std::string_view key, M R::*member, K kind) {
    return FieldDef<R, M, K>{key, member, std::move(kind)};
}

// Any type with a JSON conversion.
template <typename R, typename M> auto required(std::string_view key, M R::*member) {
    return make(key, member, kind::Required<M>{});
}
template <typename R, typename M>
auto tolerant(std::string_view key, M R::*member, std::type_identity_t<M> fallback = M{}) {
    return make(key, member, kind::Tolerant<M>{std::move(fallback)});
}
template <typename R, typename T> auto optional(std::string_view key, std::optional<T> R::*member) {
    return make(key, member, kind::Optional<T>{});
}
template <typename R, typename M>
auto notRead(std::string_view key, M R::*member, std::type_identity_t<M> value = M{}) {
    return make(key, member, kind::Fixed<M>{std::move(value)});
}

// "" when missing or null.
template <typename R> auto text(std::string_view key, QString R::*member) {
    return tolerant(key, member);
}
template <typename R> auto requiredText(std::string_view key, QString R::*member) {
    return required(key, member);
}
template <typename R> auto optionalText(std::string_view key, std::optional<QString> R::*member) {
    return optional(key, member);
}
// 0 (or `fallback`) when missing or null; 5.0 and 5e0 are refused.
template <typename R, std::integral I>
requires(!std::is_same_v<I, bool>) auto integer(std::string_view key, I R::*member,
                                                std::type_identity_t<I> fallback = 0) {
    return tolerant(key, member, fallback);
}
template <typename R, std::integral I>
requires(!std::is_same_v<I, bool>) auto requiredInteger(std::string_view key, I R::*member) {
    return required(key, member);
}
// false when missing or null.
template <typename R> auto flag(std::string_view key, bool R::*member) {
    return tolerant(key, member);
}
// Any JSON number, as a double.
template <typename R> auto optionalReal(std::string_view key, std::optional<double> R::*member) {
    return optional(key, member);
}
template <typename R> auto requiredReal(std::string_view key, double R::*member) {
    return required(key, member);
}
// Any JSON value except null, kept as read.
template <typename R> auto requiredValue(std::string_view key, Json R::*member) {
    return required(key, member);
}
template <typename R, JsonRecord N> auto optionalRecord(std::string_view key, std::optional<N> R::*member) {
    return optional(key, member);
}
template <typename R, JsonRecord N> auto requiredRecord(std::string_view key, N R::*member) {
    return required(key, member);
}
// Empty when missing or null; every element must be an object.
template <typename R, JsonRecord N> auto recordList(std::string_view key, QList<N> R::*member) {
    return tolerant(key, member);
}
template <typename R> auto textList(std::string_view key, QList<QString> R::*member) {
    return tolerant(key, member);
}
// Through the enumeration's table; `fallback` is the default member for missing values.
template <typename R, JsonEnum E>
auto enumeration(std::string_view key, E R::*member,
                 std::optional<std::type_identity_t<E>> fallback = std::nullopt) {
    return make(key, member, kind::Enumeration<E>{fallback});
}
// ISO-8601 text of local time, required.
template <typename R> auto dateTime(std::string_view key, QDateTime R::*member) {
    return required(key, member);
}

} // namespace field
} // namespace platform
