#pragma once

#include <QString>

#include <cstdint>

namespace parlokit {

// Layouts of a conference's mixed video; the value is the engine's layout number.
enum class ConferenceLayout : uint32_t { grid = 0, oneBigWithSmall = 1, oneBig = 2 };

inline uint32_t layoutNumber(ConferenceLayout layout) {
    return static_cast<uint32_t>(layout);
}
// "ConferenceLayout.grid".
QString toString(ConferenceLayout layout);

} // namespace parlokit
