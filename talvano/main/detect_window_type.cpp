/*
 * Narrows the start arguments check by check; a failed check or a parse exception ends in main, so
 * malformed input still selects a type.
 */
#include "talvano/main/detect_window_type.h"

#include "platform/json/json_text.h"

namespace talvano {

WindowType detectWindowType(const QStringList& arguments) {
    if (arguments.size() < 3) {
        return WindowType::main;
    }
    try {
        const platform::Json request = platform::parseJson(arguments.at(2));
        if (!request.is_object()) {
            return WindowType::main;
        }
        const auto type = request.find("windowType");
        // The end test must come first, since the end iterator cannot be dereferenced.
        if (type == request.end() || !type->is_string()) {
            return WindowType::main;
        }
        return windowTypeFromName(type->get_ref<const std::string&>()).value_or(WindowType::main);
    } catch (const std::exception&) {
        return WindowType::main;
    }
}

} // namespace talvano
