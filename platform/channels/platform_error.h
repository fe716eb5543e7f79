#pragma once

#include "platform/json/json_instances.h"

#include <QString>

namespace platform {

// The error answer of a plug-in: a code callers can branch on, a readable
// message and optional details in the channel's value form.
struct PlatformError {
    QString code;
    QString message;
    nlohmann::ordered_json details;

    bool operator==(const PlatformError&) const = default;
};

} // namespace platform
