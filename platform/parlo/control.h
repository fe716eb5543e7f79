#pragma once

#include <nlohmann/json.hpp>

namespace platform::parlo {

// The test control commands, one JSON object in, one JSON object out
// ({"ok": true, ...} or {"ok": false, "error": "..."}). Shared by the parlosim_*
// functions and the control socket.
class Control {
public:
    static nlohmann::json run(const nlohmann::json& command);
};

} // namespace platform::parlo
