#pragma once

#include "platform/parlo/listener_record.h"
#include "platform/parlo/value.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace platform::parlo {

// The listener slots as the ABI header lists them: name, argument kinds, and a
// typed caller that turns queued engine values into the callback's handles.
class SlotTable {
public:
    using Invoke = uint8_t (*)(AnyFn fn, void* object, const std::vector<Value>& args);
    struct Slot {
        const char* name;
        Invoke invoke;
        std::vector<std::string> argKinds; // "text", "map", "intMap", "list", "mapList", "int", "bool", ...
    };

    static const std::vector<Slot>& slots(ListenerKind kind);
    static const char* listenerName(ListenerKind kind);
    static std::optional<ListenerKind> listenerByName(const std::string& name);
    // Slot by name or by number in text form.
    static std::optional<int> slotIndex(ListenerKind kind, const std::string& nameOrNumber);
    static std::size_t slotCount(ListenerKind kind) { return slots(kind).size(); }

    // Arguments of an event from JSON (emit command); nullopt with *error set when they do not fit.
    static std::optional<std::vector<Value>> argsFromJson(ListenerKind kind, int slot,
                                                          const nlohmann::json& args, std::string* error);
    static nlohmann::json valueToJson(const Value& value);
};

} // namespace platform::parlo
