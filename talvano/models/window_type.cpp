#include "talvano/models/window_type.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace talvano {

namespace {

constexpr std::array<std::pair<WindowType, std::string_view>, 3> names{{
    {WindowType::main, "main"},
    {WindowType::chat, "chat"},
    {WindowType::fileTransfer, "fileTransfer"},
}};

} // namespace

std::string_view windowTypeName(WindowType type) {
    for (const auto& [value, name] : names) {
        if (value == type) {
            return name;
        }
    }
    throw std::invalid_argument("not a window type");
}

QString windowTypeText(WindowType type) {
    const std::string_view name = windowTypeName(type);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

std::optional<WindowType> windowTypeFromName(std::string_view name) {
    for (const auto& [value, text] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::ordered_json& json, WindowType type) {
    json = std::string(windowTypeName(type));
}

void from_json(const nlohmann::ordered_json& json, WindowType& type) {
    const auto parsed =
        json.is_string() ? windowTypeFromName(json.get_ref<const std::string&>()) : std::nullopt;
    if (!parsed) {
        throw std::invalid_argument("unknown window type: " + json.dump());
    }
    type = *parsed;
}

} // namespace talvano
