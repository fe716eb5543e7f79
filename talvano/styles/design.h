#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace talvano {

// The design variants, in stored order.
enum class Design { velmor = 0, korvel = 1 };

// "velmor" / "korvel": the folder name of the design's assets.
QString designName(Design design);

// "Design.velmor" / "Design.korvel".
QString toString(Design design);

// Accepts the text form ("Design.korvel"); nullopt for anything else.
std::optional<Design> designFromString(const QString& text);

// The stored byte of a design record: 1 for any design after the first, else 0.
std::uint8_t designToStoredByte(Design design);

// 0 reads as velmor, every other byte as korvel.
Design designFromStoredByte(std::uint8_t byte);

} // namespace talvano
