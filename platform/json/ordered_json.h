#pragma once

#include "platform/json/json_decode_error.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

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
        if (!json.is_string())
            throw platform::JsonDecodeError(std::string("must be a string but is ") + json.type_name());
        const auto& utf8 = json.template get_ref<const typename BasicJson::string_t&>();
        text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    }
};
