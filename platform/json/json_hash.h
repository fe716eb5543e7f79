#pragma once

#include "platform/json/ordered_json.h"

#include <cstddef>
#include <string_view>

namespace platform {

inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashBytes(std::string_view bytes);

// Deep equality in which objects compare key by key, whatever the order of their keys (Json's own
// operator== compares an ordered object entry by entry); arrays keep their order, 5 equals 5.0.
bool jsonEquals(const Json& a, const Json& b);

// Deep hash that agrees with jsonEquals(): numbers hash as doubles, object keys in any order.
std::size_t hashJson(const Json& value);

} // namespace platform
