#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace platform::parlo {

// The test control commands, one JSON object in, one JSON object out
// ({"ok": true, ...} or {"ok": false, "error": "..."}). Shared by the parlosim_*
// functions and the control socket.
class Control {
public:
    // Deeper texts are refused before anything walks them.
    static constexpr int maxDepth = 100;

    static nlohmann::json run(const nlohmann::json& command);
    // A command as text: parsed, then run; a text that is not JSON or nests deeper
    // than maxDepth gets the normal failure reply.
    static nlohmann::json runText(const std::string& text);
    // JSON nested at most maxDepth levels, else a discarded value.
    static nlohmann::json parse(const std::string& text);
    // The reply as text; never throws (bytes that are not UTF-8 are replaced).
    static std::string dump(const nlohmann::json& reply);

private:
    static nlohmann::json runChecked(const nlohmann::json& command);
};

} // namespace platform::parlo
