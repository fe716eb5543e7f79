#pragma once

#include <cstdint>

namespace platform {

// First byte of every stored value. The store's own additions to the chat and sign-in layouts are
// flag (2), double (3) and map (11).
namespace ValueTag {
inline constexpr std::uint8_t null = 0;
inline constexpr std::uint8_t integer = 1;  // IEEE-754 double, 8 bytes little-endian; whole numbers only
inline constexpr std::uint8_t flag = 2;     // one byte: 1 true, 0 false (any other byte reads true)
inline constexpr std::uint8_t floating = 3; // IEEE-754 double, 8 bytes little-endian
inline constexpr std::uint8_t text = 4;     // u32 LE byte count, then UTF-8
inline constexpr std::uint8_t list = 10;    // u32 LE count, then each element tagged
inline constexpr std::uint8_t map =
    11; // u32 LE count, then per entry: key as u32 LE count + UTF-8, value tagged
inline constexpr std::uint8_t linkList = 12;    // u32 LE count, box name (length byte + UTF-8), keys
inline constexpr std::uint8_t dateTime = 18;    // milliseconds as tag 1's double, then 1 for UTC else 0
inline constexpr std::uint8_t firstRecord = 32; // 32 + type id
} // namespace ValueTag

} // namespace platform
