#include "platform/json/json_hash.h"

#include <functional>

namespace platform {

std::size_t hashBytes(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

std::size_t hashJson(const Json& value) {
    std::size_t seed =
        static_cast<std::size_t>(value.is_number() ? Json::value_t::number_float : value.type());
    switch (value.type()) {
    case Json::value_t::object:
        for (const auto& [key, item] : value.items()) {
            seed = hashCombine(seed, hashBytes(key));
            seed = hashCombine(seed, hashJson(item));
        }
        return seed;
    case Json::value_t::array:
        for (const auto& item : value)
            seed = hashCombine(seed, hashJson(item));
        return seed;
    case Json::value_t::string:
        return hashCombine(seed, hashBytes(value.get_ref<const std::string&>()));
    case Json::value_t::boolean:
        return hashCombine(seed, value.get<bool>() ? 1 : 2);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        double number = value.get<double>();
        if (number == 0.0)
            number = 0.0; // -0.0 equals 0.0
        return hashCombine(seed, std::hash<double>{}(number));
    }
    case Json::value_t::binary:
        return hashCombine(seed, std::hash<Json>{}(value));
    case Json::value_t::null:
    case Json::value_t::discarded:
        return seed;
    }
    return seed;
}

} // namespace platform
