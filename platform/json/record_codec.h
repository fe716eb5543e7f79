#pragma once

// Record decoding, encoding and hashing over the field tables, and the public entry points.

#include "platform/json/json_text.h"
#include "platform/json/record_fields.h"
#include "platform/json/value_codec.h"

#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>

namespace platform {

namespace detail {

template <JsonRecord R> const auto& fieldsOf() {
    static const auto table = [] {
        auto t = R::jsonFields();
        std::set<std::string_view> writtenKeys;
        std::set<std::string> readKeys;
        std::apply(
            [&](const auto&... f) {
                [[maybe_unused]] const auto check = [&](const auto& one) {
                    if (one.written && !writtenKeys.insert(one.key).second)
                        throw std::logic_error("JSON key written twice in record " + std::string(t.name));
                    if (std::remove_cvref_t<decltype(one.kind)>::reads &&
                        !readKeys.insert(std::string(one.withinKey) + "/" + std::string(one.readKey()))
                             .second)
                        throw std::logic_error("JSON key read twice in record " + std::string(t.name));
                };
                (check(f), ...);
            },
            t.fields);
        return t;
    }();
    return table;
}

// Looks keys up in declaration order first: JSON written by the same table has them in that order.
class ObjectReader {
public:
    explicit ObjectReader(const Json::object_t& object) : _object(object) {}
    using Entries = Json::object_t::Container;

    const Json* find(std::string_view key) {
        const std::size_t size = _object.size();
        for (std::size_t n = 0; n < size; ++n) {
            std::size_t i = _next + n;
            if (i >= size)
                i -= size;
            const auto& entry = _object[i];
            if (entry.first == key) {
                _next = i + 1;
                return &entry.second;
            }
        }
        return nullptr;
    }

private:
    const Entries& _object;
    std::size_t _next = 0;
};

template <typename Field>
const Json* lookUp(const Field& f, ObjectReader& reader, std::string_view recordName) {
    if (f.withinKey.empty())
        return reader.find(f.readKey());
    const Json* outer = reader.find(f.withinKey);
    if (outer == nullptr || outer->is_null())
        return nullptr;
    if (!outer->is_object()) {
        JsonDecodeError error(jsonTypeMismatch("an object", *outer));
        error.enterField(recordName, f.withinKey);
        throw error;
    }
    ObjectReader inner(outer->template get_ref<const Json::object_t&>());
    return inner.find(f.readKey());
}

template <JsonRecord R> R decodeRecord(const Json& value) {
    const auto& table = fieldsOf<R>();
    if (!value.is_object())
        throw JsonDecodeError(jsonTypeMismatch("an object", value));
    ObjectReader reader(value.get_ref<const Json::object_t&>());
    R result{};
    std::apply(
        [&](const auto&... f) {
            [[maybe_unused]] const auto readOne = [&](const auto& one) {
                using Kind = std::remove_cvref_t<decltype(one.kind)>;
                if constexpr (!Kind::reads) {
                    result.*one.member = one.kind.decode(static_cast<const Json*>(nullptr));
                } else {
                    const Json* item = lookUp(one, reader, table.name);
                    try {
                        result.*one.member = one.kind.decode(item);
                    } catch (JsonDecodeError& error) {
                        if (one.withinKey.empty())
                            error.enterField(table.name, one.readKey());
                        else
                            error.enterField(table.name,
                                             std::string(one.withinKey) + "." + std::string(one.readKey()));
                        throw;
                    }
                }
            };
            (readOne(f), ...);
        },
        table.fields);
    return result;
}

template <JsonRecord R> Json encodeRecord(const R& record) {
    const auto& table = fieldsOf<R>();
    Json json = Json::object();
    auto& entries = static_cast<Json::object_t::Container&>(json.get_ref<Json::object_t&>());
    entries.reserve(std::tuple_size_v<std::remove_cvref_t<decltype(table.fields)>>);
    std::apply(
        [&](const auto&... f) {
            [[maybe_unused]] const auto writeOne = [&](const auto& one) {
                if (!one.written)
                    return;
                Json item = one.kind.encode(record.*one.member);
                if (one.omitNull && item.is_null())
                    return;
                entries.emplace_back(std::string(one.key), std::move(item));
            };
            (writeOne(f), ...);
        },
        table.fields);
    return json;
}

template <JsonRecord R> std::size_t hashRecord(const R& record) {
    const auto& table = fieldsOf<R>();
    std::size_t seed = hashBytes(table.name);
    std::apply(
        [&](const auto&... f) {
            [[maybe_unused]] const auto hashOne = [&](const auto& one) {
                if (one.compared)
                    seed = hashCombine(seed, hashValue(record.*one.member));
            };
            (hashOne(f), ...);
        },
        table.fields);
    return seed;
}

template <typename R> bool equalRecords(const R& a, const R& b) {
    const auto& table = fieldsOf<R>();
    return std::apply(
        [&](const auto&... f) { return ((!f.compared || equalValue(a.*f.member, b.*f.member)) && ...); },
        table.fields);
}

template <typename T> std::string_view topLevelName() {
    if constexpr (JsonRecord<T>)
        return fieldsOf<T>().name;
    else if constexpr (JsonUnionType<T>)
        return UnionTableOf<T>::value.name;
    else
        return {};
}

} // namespace detail

// Any type with a JSON conversion: records, unions, enumerations, lists and maps of them,
// texts, numbers. Throws JsonDecodeError.
template <typename T> T fromJson(const Json& value) {
    try {
        try {
            return detail::decodeValue<T>(value);
        } catch (const nlohmann::json::exception&) {
            // Its text may quote what was read.
            throw JsonDecodeError("unreadable value");
        }
    } catch (JsonDecodeError& error) {
        error.enterTopLevel(detail::topLevelName<T>());
        throw;
    }
}

// Parses and decodes in one step. Throws JsonParseError or JsonDecodeError.
template <typename T> T fromJsonText(std::string_view utf8) {
    return fromJson<T>(parseJson(utf8));
}
template <typename T> T fromJsonText(const QByteArray& utf8) {
    return fromJson<T>(parseJson(utf8));
}

template <typename T> Json toJson(const T& value) {
    return detail::encodeValue(value);
}

// Field-by-field equality over the fields not marked notCompared(); for records whose equality
// leaves fields out: `bool operator==(const X& o) const { return platform::recordEquals(*this, o); }`.
// Records holding a JSON value need it too: `= default` would compare its objects in key order.
// Unconstrained: the class body calls it before jsonFields() has its type.
template <typename R> bool recordEquals(const R& a, const R& b) {
    return detail::equalRecords(a, b);
}

// Deep hash consistent with recordEquals() (notCompared() fields left out) and `= default` equality.
template <typename T> std::size_t jsonHash(const T& value) {
    return detail::hashValue(value);
}

struct JsonHash {
    template <typename T> std::size_t operator()(const T& value) const { return detail::hashValue(value); }
};

} // namespace platform

// Lets nlohmann take records and unions directly: `Json j = record;`, `j.get<MediaFile>()`.
template <typename T>
requires(platform::JsonRecord<T> || platform::JsonUnionType<T>) struct nlohmann::adl_serializer<T, void> {
    static void to_json(platform::Json& json, const T& value) { json = platform::toJson(value); }
    static T from_json(const platform::Json& json) { return platform::fromJson<T>(json); }
};
