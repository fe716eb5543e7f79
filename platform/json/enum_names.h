#pragma once

// The name tables of enumerations (EnumTable) and their lookups, without the JSON library; the
// JSON conversions are declared here and defined in enum_table.h.

#include "platform/json/json_fwd.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// How a text wire value is matched: ignoring letter case (the PBX API's enumerations) or exactly.
enum class EnumMatch { ignoreCase, exact };

// One member of a text enumeration: its C++ name (for the text form) and its wire value.
template <typename E> struct EnumEntry {
    constexpr EnumEntry(E m, std::string_view nameAndWire)
        : member(m), name(nameAndWire), wire(nameAndWire) {}
    constexpr EnumEntry(E m, std::string_view n, std::string_view w) : member(m), name(n), wire(w) {}
    E member;
    std::string_view name;
    std::string_view wire;
};

// One member of an enumeration carried as a JSON integer.
template <typename E> struct IntegerEnumEntry {
    E member;
    std::string_view name;
    std::int64_t wire;
};

// The one name table of an enumeration. `unknown` stands for every wire value not in the table and
// is written as JSON null; a table without it refuses such values.
template <typename E, typename Entry, std::size_t N> struct EnumTable {
    using Member = E;
    static constexpr bool integerWire = std::is_same_v<Entry, IntegerEnumEntry<E>>;

    std::string_view name;
    std::array<Entry, N> entries;
    std::optional<E> unknown;
    std::string_view unknownName;
    EnumMatch match;

    constexpr const Entry* find(E member) const {
        for (const auto& entry : entries)
            if (entry.member == member)
                return &entry;
        return nullptr;
    }
};

namespace detail {
template <typename E, typename Entry, std::size_t N, std::size_t... I>
constexpr std::array<Entry, N> toEntryArray(const Entry (&entries)[N], std::index_sequence<I...>) {
    return {{entries[I]...}};
}
} // namespace detail

// Text enumeration that matches ignoring case and maps anything else to `unknown`.
template <typename E, std::size_t N>
constexpr auto lenientEnum(std::string_view name, const EnumEntry<E> (&entries)[N], E unknown,
                           std::string_view unknownName = "swaggerGeneratedUnknown") {
    return EnumTable<E, EnumEntry<E>, N>{name,
                                         detail::toEntryArray<E>(entries, std::make_index_sequence<N>{}),
                                         unknown, unknownName, EnumMatch::ignoreCase};
}

// Text enumeration that matches exactly and refuses anything else.
template <typename E, std::size_t N>
constexpr auto strictEnum(std::string_view name, const EnumEntry<E> (&entries)[N]) {
    return EnumTable<E, EnumEntry<E>, N>{name,
                                         detail::toEntryArray<E>(entries, std::make_index_sequence<N>{}),
                                         std::nullopt,
                                         {},
                                         EnumMatch::exact};
}

// Enumeration carried as JSON integers; a real (2.0), a string ("2") or an integer not in the table
// gives `unknown`.
template <typename E, std::size_t N>
constexpr auto integerEnum(std::string_view name, const IntegerEnumEntry<E> (&entries)[N], E unknown,
                           std::string_view unknownName = "swaggerGeneratedUnknown") {
    return EnumTable<E, IntegerEnumEntry<E>, N>{
        name, detail::toEntryArray<E>(entries, std::make_index_sequence<N>{}), unknown, unknownName,
        EnumMatch::exact};
}

// An enumeration has a table when a `jsonEnumTable(E)` function is found next to it (by ADL).
template <typename E>
concept JsonEnum = std::is_enum_v<E> && requires {
    jsonEnumTable(E{});
};

namespace detail {

template <JsonEnum E> struct EnumTableOf { static constexpr auto value = jsonEnumTable(E{}); };

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases both sides; wire values are ASCII, the text from outside may not be.
inline bool equalsIgnoringCase(std::string_view text, std::string_view wire) {
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            ascii = false;
    if (!ascii)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower() ==
               QString::fromUtf8(wire.data(), static_cast<qsizetype>(wire.size())).toLower();
    if (text.size() != wire.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(wire[i]))
            return false;
    return true;
}

} // namespace detail

template <JsonEnum E> constexpr const auto& enumTable() {
    return detail::EnumTableOf<E>::value;
}

// The same lookups over a table given directly, for enumerations whose names are
// not their JSON form (engine texts, stored texts).

// Text form: "UserState.opTalking"; "Name.<number>" for a value outside the table.
template <typename Table> QString enumText(const Table& table, typename Table::Member member) {
    std::string_view memberName;
    if (const auto* entry = table.find(member))
        memberName = entry->name;
    else if (table.unknown && *table.unknown == member)
        memberName = table.unknownName;
    QString text = QString::fromUtf8(table.name.data(), static_cast<qsizetype>(table.name.size()));
    text += QLatin1Char('.');
    if (memberName.empty())
        text += QString::number(static_cast<long long>(member));
    else
        text += QString::fromUtf8(memberName.data(), static_cast<qsizetype>(memberName.size()));
    return text;
}

// The wire value of a member; nothing for a member outside the table.
template <typename Table> auto enumWire(const Table& table, typename Table::Member member) {
    const auto* entry = table.find(member);
    using Wire = std::remove_cvref_t<decltype(entry->wire)>;
    return entry ? std::optional<Wire>(entry->wire) : std::optional<Wire>();
}

// The text wire value as a QString; empty for a member outside the table.
template <typename Table> QString enumWireText(const Table& table, typename Table::Member member) {
    const auto* entry = table.find(member);
    return entry ? QString::fromUtf8(entry->wire.data(), static_cast<qsizetype>(entry->wire.size()))
                 : QString();
}

// Member with exactly this wire value.
template <typename Table, typename W>
std::optional<typename Table::Member> enumFromWire(const Table& table, const W& wire) {
    for (const auto& entry : table.entries)
        if (entry.wire == wire)
            return entry.member;
    return std::nullopt;
}

// Member whose text form is exactly `text` ("Design.korvel").
template <typename Table>
std::optional<typename Table::Member> enumFromText(const Table& table, const QString& text) {
    for (const auto& entry : table.entries)
        if (text == enumText(table, entry.member))
            return entry.member;
    return std::nullopt;
}

// Text form: "UserState.opTalking".
template <JsonEnum E> QString enumText(E member) {
    return enumText(enumTable<E>(), member);
}

// The wire value of a member; nothing for the unknown member.
template <JsonEnum E> auto enumWire(E member) {
    return enumWire(enumTable<E>(), member);
}

// Member with exactly this wire value, for building queries.
template <JsonEnum E, typename W> std::optional<E> enumFromWire(const W& wire) {
    return enumFromWire(enumTable<E>(), wire);
}

// JSON conversions through the table (enum_table.h). `value` may be null (nothing). `fallback` is
// used when there is nothing and, for lenient tables, when the value is not of the wire type. A
// strict table throws JsonDecodeError.
template <JsonEnum E> Json enumToJson(E member);
template <JsonEnum E> E enumFromJson(const Json* value, std::optional<E> fallback = std::nullopt);
template <JsonEnum E> E enumFromJson(const Json& value, std::optional<E> fallback = std::nullopt);

} // namespace platform
