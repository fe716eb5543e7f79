#pragma once

// The JSON library with the larger members of our value type declared as compiled elsewhere
// (json_instances.cpp): every unit that copies, destroys, builds or writes a value would otherwise
// compile its own copy of them. Include this one instead of <nlohmann/json.hpp>.

#include <nlohmann/json.hpp>

// The declarations below and the definitions in json_instances.cpp from one list.
#define PLATFORM_JSON_MEMBERS(prefix, J)                                                                     \
    prefix J::basic_json(const J&);                                                                          \
    prefix J::basic_json(J&&) noexcept;                                                                      \
    prefix J::basic_json(const nlohmann::detail::value_t);                                                   \
    prefix J::basic_json(J::initializer_list_t, bool, nlohmann::detail::value_t);                            \
    prefix J::basic_json::~basic_json() noexcept;                                                            \
    prefix J& J::operator=(J) noexcept;                                                                      \
    prefix void J::json_value::destroy(nlohmann::detail::value_t);                                           \
    prefix J::json_value::json_value(nlohmann::detail::value_t);                                             \
    prefix J::json_value::json_value(const J::string_t&);                                                    \
    prefix J::json_value::json_value(const J::object_t&);                                                    \
    prefix J::json_value::json_value(const J::array_t&);                                                     \
    prefix J::string_t J::dump(const int, const char, const bool, const J::error_handler_t) const;           \
    prefix J::reference J::operator[](J::size_type);                                                         \
    prefix J::const_reference J::operator[](J::size_type) const;                                             \
    prefix J::reference J::operator[](typename J::object_t::key_type);                                       \
    prefix J::const_reference J::operator[](const typename J::object_t::key_type&) const;                    \
    prefix J::reference J::at(const typename J::object_t::key_type&);                                        \
    prefix J::const_reference J::at(const typename J::object_t::key_type&) const;                            \
    prefix J::iterator J::find(const typename J::object_t::key_type&);                                       \
    prefix J::const_iterator J::find(const typename J::object_t::key_type&) const;                           \
    prefix void J::push_back(J&&);                                                                           \
    prefix void J::push_back(const J&);                                                                      \
    prefix class nlohmann::detail::serializer<J>;

// The qualifier names the specialisation itself: an alias is not allowed there.
PLATFORM_JSON_MEMBERS(extern template, nlohmann::basic_json<nlohmann::ordered_map>)
