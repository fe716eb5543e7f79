#pragma once

#include "platform/json/ordered_json.h"

#include <cstddef>
#include <string_view>

namespace platform {

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashBytes(std::string_view bytes);

// Deep hash that agrees with Json's equality: 5 and 5.0 compare equal, so numbers hash as doubles.
std::size_t hashJson(const Json& value);

} // namespace platform
