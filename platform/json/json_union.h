#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

namespace platform {

// Tags of a union record in the order of the variant's alternatives, and the key that carries them.
template <typename V, std::size_t N> struct UnionTable {
    std::string_view name;
    std::array<std::string_view, N> tags;
    std::string_view tagKey;
};

namespace detail {
template <typename T> struct IsVariant : std::false_type {};
template <typename... A> struct IsVariant<std::variant<A...>> : std::true_type {};
} // namespace detail

template <typename V, std::size_t N>
constexpr auto unionTable(std::string_view name, const std::string_view (&tags)[N],
                          std::string_view tagKey = "runtimeType") {
    static_assert(detail::IsVariant<V>::value, "a union record is a std::variant");
    static_assert(N == std::variant_size_v<V>, "one tag per alternative, in the variant's order");
    UnionTable<V, N> table{name, {}, tagKey};
    for (std::size_t i = 0; i < N; ++i)
        table.tags[i] = tags[i];
    return table;
}

// A variant is a union record when `jsonUnionTable(std::type_identity<V>)` is found next to its
// alternatives (by ADL).
template <typename V>
concept JsonUnionType = detail::IsVariant<V>::value && requires {
    jsonUnionTable(std::type_identity<V>{});
};

namespace detail {
template <JsonUnionType V> struct UnionTableOf {
    static constexpr auto value = jsonUnionTable(std::type_identity<V>{});
};
} // namespace detail

} // namespace platform
