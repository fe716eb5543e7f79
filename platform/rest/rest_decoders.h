#pragma once

#include "platform/json/json_instances.h"
#include "platform/rest/rest_error.h"
#include "platform/rest/rest_response.h"

#include <QString>

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <typeindex>
#include <vector>

namespace platform {

// Readers from JSON to typed values, one per type, shared by the clients that
// decode the same models. Lists decode element by element, JSON values come
// back unchanged, every other type needs a registered reader.
class RestDecoders {
public:
    template <class T> using Reader = std::function<T(const nlohmann::ordered_json&)>;

    // Registers a reader unless the type has one; true when it was added.
    template <class T> bool registerDecoder(Reader<T> reader) {
        const std::type_index key(typeid(T));
        if (_readers.count(key) != 0) {
            return false;
        }
        _readers.emplace(key, [reader = std::move(reader)](const nlohmann::ordered_json& json) -> std::any {
            return std::any(reader(json));
        });
        return true;
    }

    template <class T> bool hasDecoder() const { return _readers.count(std::type_index(typeid(T))) != 0; }

    // Throws RestError(noDecoder) or RestError(decoding).
    template <class T> T decode(const nlohmann::ordered_json& json) const {
        if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
            return json;
        } else if constexpr (IsVector<T>::value) {
            using Item = typename T::value_type;
            if (!json.is_array()) {
                throw RestError(RestErrorKind::decoding,
                                QStringLiteral("expected a JSON array of %1").arg(typeName(typeid(Item))));
            }
            T out;
            out.reserve(json.size());
            for (const auto& element : json) {
                if (!element.is_null()) {
                    out.push_back(decode<Item>(element));
                }
            }
            return out;
        } else {
            const auto it = _readers.find(std::type_index(typeid(T)));
            if (it == _readers.end()) {
                throw RestError(RestErrorKind::noDecoder,
                                QStringLiteral("no JSON reader registered for %1").arg(typeName(typeid(T))));
            }
            if (!json.is_object()) {
                throw RestError(RestErrorKind::decoding,
                                QStringLiteral("expected a JSON object for %1").arg(typeName(typeid(T))));
            }
            std::any value = invoke(it->second, json, typeid(T));
            return std::any_cast<T>(std::move(value));
        }
    }

    // The answer's text parsed as JSON and decoded; nullopt for an empty body.
    template <class T> std::optional<T> decodeBody(const RestResponse& response) const {
        if (response.text.isEmpty()) {
            return std::nullopt;
        }
        return decode<T>(parseJson(response.text));
    }

    // Throws RestError(decoding) for text that is not JSON.
    static nlohmann::ordered_json parseJson(const QString& text);
    // Readable C++ name of a type, for error texts.
    static QString typeName(const std::type_info& type);

private:
    template <class T> struct IsVector : std::false_type {};
    template <class U, class A> struct IsVector<std::vector<U, A>> : std::true_type {};

    using AnyReader = std::function<std::any(const nlohmann::ordered_json&)>;
    // Runs a reader and turns whatever it throws into RestError(decoding).
    static std::any invoke(const AnyReader& reader, const nlohmann::ordered_json& json,
                           const std::type_info& type);

    std::map<std::type_index, AnyReader> _readers;
};

} // namespace platform
