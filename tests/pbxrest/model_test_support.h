#pragma once

#include "platform/json/json.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <string_view>

namespace pbxtest {

using platform::Json;

inline Json parse(std::string_view text) {
    return platform::parseJson(text);
}

// Decodes `text` as T and expects a decode error that names `record` and `key` and, when given,
// does not show `hidden` (a value from the input).
template <typename T>
void expectDecodeError(std::string_view text, const std::string& record, const std::string& key,
                       const std::string& hidden = {}) {
    SCOPED_TRACE(std::string(text));
    try {
        (void)platform::fromJson<T>(parse(text));
        ADD_FAILURE() << "decoded without error";
    } catch (const platform::JsonDecodeError& error) {
        EXPECT_EQ(error.record(), record);
        EXPECT_EQ(error.key(), key);
        const std::string message = error.what();
        EXPECT_NE(message.find(record), std::string::npos) << message;
        EXPECT_NE(message.find(key), std::string::npos) << message;
        if (!hidden.empty()) {
            EXPECT_EQ(message.find(hidden), std::string::npos) << message;
        }
    }
}

template <typename T> bool decodes(std::string_view text) {
    try {
        (void)platform::fromJson<T>(parse(text));
        return true;
    } catch (const platform::JsonDecodeError&) {
        return false;
    }
}

// A record from its defaults and a few changes (a partial designated initialiser warns).
template <typename T, typename F> T make(F&& change) {
    T record{};
    change(record);
    return record;
}

inline std::string dump(const Json& json) {
    return platform::dumpJson(json);
}

// Keys of a JSON object in their order.
inline std::string keysOf(const Json& object) {
    std::string keys;
    for (const auto& [key, value] : object.items()) {
        if (!keys.empty())
            keys += ',';
        keys += key;
    }
    return keys;
}

} // namespace pbxtest
