/*
 * Converts a design to and from its texts and its stored byte. The text forms share one name
 * table, while the byte form has its own rule.
 */
#include "talvano/styles/design.h"

#include "platform/json/enum_table.h"

namespace talvano {

namespace {

constexpr auto kDesignNames = platform::strictEnum<Design>("Design", {
                                                                         {Design::velmor, "velmor"},
                                                                         {Design::korvel, "korvel"},
                                                                     });

} // namespace

QString designName(Design design) {
    if (const auto name = platform::enumWire(kDesignNames, design)) {
        return QString::fromLatin1(name->data(), static_cast<qsizetype>(name->size()));
    }
    // A value missing from the table yields its number, so 2 gives "2" and not an empty name.
    return QString::number(static_cast<int>(design));
}

QString toString(Design design) {
    return platform::enumText(kDesignNames, design);
}

std::optional<Design> designFromString(const QString& text) {
    return platform::enumFromText(kDesignNames, text);
}

std::uint8_t designToStoredByte(Design design) {
    // Collapses to two values: a design numbered 2 would be stored as 1 and read back as korvel.
    return static_cast<int>(design) > 0 ? 1 : 0;
}

Design designFromStoredByte(std::uint8_t byte) {
    return byte == 0 ? Design::velmor : Design::korvel;
}

} // namespace talvano
