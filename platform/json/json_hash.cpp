/*
 * Compares and hashes JSON values by content, so that two objects with the same entries in a
 * different order are equal and get the same hash. Both operations recurse through objects and
 * arrays and have to agree: whatever jsonEquals() calls equal, hashJson() must hash equally, or a
 * hash container would miss keys it holds. A change to one therefore needs a matching change to
 * the other.
 */
#include "platform/json/json_hash.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

namespace {

using Entries = Json::object_t::Container;
using Entry = Entries::value_type;

// Sorts pointers rather than entries, so no value is copied; they hold only while `entries` is
// alive and unchanged.
std::vector<const Entry*> byKey(const Entries& entries) {
    std::vector<const Entry*> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry* x, const Entry* y) { return x->first < y->first; });
    return sorted;
}

bool objectsEqual(const Entries& a, const Entries& b) {
    if (a.size() != b.size())
        return false;
    // Texts from one writer usually keep one order: then no sorting is needed.
    bool sameOrder = true;
    for (std::size_t i = 0; i < a.size() && sameOrder; ++i)
        sameOrder = a[i].first == b[i].first;
    if (sameOrder) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonEquals(a[i].second, b[i].second))
                return false;
        return true;
    }
    // Sorting lines equal keys up: {"b":1,"a":2} and {"a":2,"b":1} both become a, b, and the pairs
    // are then compared in step.
    const auto left = byKey(a);
    const auto right = byKey(b);
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i]->first != right[i]->first || !jsonEquals(left[i]->second, right[i]->second))
            return false;
    return true;
}

} // namespace

std::size_t hashBytes(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

bool jsonEquals(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object())
        return objectsEqual(a.get_ref<const Json::object_t&>(), b.get_ref<const Json::object_t&>());
    if (a.is_array() && b.is_array()) {
        const auto& x = a.get_ref<const Json::array_t&>();
        const auto& y = b.get_ref<const Json::array_t&>();
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), jsonEquals);
    }
    // An object against an array, or either against a plain value, is unequal. Past here neither
    // side is a container, so Json's own == meets no object whose key order could matter.
    if (a.is_structured() || b.is_structured())
        return false;
    return a == b;
}

std::size_t hashJson(const Json& value) {
    // The three number types share one starting seed, since 5 and 5.0 are equal and must hash
    // alike.
    std::size_t seed =
        static_cast<std::size_t>(value.is_number() ? Json::value_t::number_float : value.type());
    switch (value.type()) {
    case Json::value_t::object: {
        // A sum does not depend on the order of the entries.
        std::size_t entries = 0;
        for (const auto& [key, item] : value.items())
            entries += hashCombine(hashBytes(key), hashJson(item));
        return hashCombine(hashCombine(seed, value.size()), entries);
    }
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
        // Large integers may round to the same double; that is only a collision, which
        // jsonEquals() settles.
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
