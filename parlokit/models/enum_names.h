#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace parlokit {

// One member of an engine enumeration: its member name (for the text form) and the
// engine's text for it.
template <class E> struct EnumName {
    E member;
    std::string_view name;
    std::string_view wire;
};

// Lookups over one table; a table lists every member once.
template <class E, std::size_t N> struct EnumNames {
    std::string_view type;
    std::array<EnumName<E>, N> entries;

    QString wireOf(E member) const {
        for (const auto& e : entries)
            if (e.member == member)
                return QString::fromLatin1(e.wire.data(), static_cast<qsizetype>(e.wire.size()));
        return {};
    }
    // "Type.member".
    QString textOf(E member) const {
        for (const auto& e : entries)
            if (e.member == member)
                return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) +
                       QLatin1Char('.') +
                       QString::fromLatin1(e.name.data(), static_cast<qsizetype>(e.name.size()));
        return {};
    }
    std::optional<E> fromWire(const QString& text) const {
        for (const auto& e : entries)
            if (text == QLatin1String(e.wire.data(), static_cast<qsizetype>(e.wire.size())))
                return e.member;
        return std::nullopt;
    }
};

} // namespace parlokit
