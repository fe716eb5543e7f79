#include "talvano/styles/design.h"

#include <array>
#include <utility>

namespace talvano {

namespace {

constexpr std::array<std::pair<Design, const char*>, 2> kNames{{
    {Design::velmor, "velmor"},
    {Design::korvel, "korvel"},
}};

} // namespace

QString designName(Design design) {
    for (const auto& [value, name] : kNames) {
        if (value == design) {
            return QString::fromLatin1(name);
        }
    }
    return QString::number(static_cast<int>(design));
}

QString toString(Design design) {
    return QStringLiteral("Design.") + designName(design);
}

std::optional<Design> designFromString(const QString& text) {
    for (const auto& [value, name] : kNames) {
        if (text == toString(value)) {
            return value;
        }
    }
    return std::nullopt;
}

std::uint8_t designToStoredByte(Design design) {
    return static_cast<int>(design) > 0 ? 1 : 0;
}

Design designFromStoredByte(std::uint8_t byte) {
    return byte == 0 ? Design::velmor : Design::korvel;
}

} // namespace talvano
