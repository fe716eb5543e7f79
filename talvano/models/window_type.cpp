/*
 * Converts window types to names and back through one table, which the Qt text and the JSON
 * functions use as well. An unknown name is an empty result in the plain lookup but an exception
 * when read from JSON.
 */
#include "talvano/models/window_type.h"

#include "platform/json/enum_table.h"

#include <stdexcept>
#include <string>

namespace talvano {

namespace {

// A new window type needs a row here; without one windowTypeName throws for it.
constexpr auto kWindowTypeNames =
    platform::strictEnum<WindowType>("WindowType", {
                                                       {WindowType::main, "main"},
                                                       {WindowType::chat, "chat"},
                                                       {WindowType::fileTransfer, "fileTransfer"},
                                                   });

} // namespace

std::string_view windowTypeName(WindowType type) {
    if (const auto name = platform::enumWire(kWindowTypeNames, type)) {
        return *name;
    }
    throw std::invalid_argument("not a window type");
}

QString windowTypeText(WindowType type) {
    const std::string_view name = windowTypeName(type);
    // The length is passed because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<WindowType> windowTypeFromName(std::string_view name) {
    return platform::enumFromWire(kWindowTypeNames, name);
}

void to_json(nlohmann::ordered_json& json, WindowType type) {
    json = std::string(windowTypeName(type));
}

void from_json(const nlohmann::ordered_json& json, WindowType& type) {
    // The type is tested first, since get_ref on a value that is not a string throws the JSON
    // library's own error.
    const auto parsed =
        json.is_string() ? windowTypeFromName(json.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) {
        throw std::invalid_argument("unknown window type: " + json.dump());
    }
    // Assigned only after a successful parse, so a failed read leaves the caller's value as it
    // was.
    type = *parsed;
}

} // namespace talvano
