#pragma once

#include <QString>

#include <optional>

namespace platform {

// One cross-window call as the callee sees it: a method name and one text argument
// (plain or JSON) or none.
struct WindowMethodCall {
    QString method;
    std::optional<QString> arguments;

    bool operator==(const WindowMethodCall&) const = default;
};

} // namespace platform
