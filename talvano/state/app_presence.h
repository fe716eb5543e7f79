#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include <QString>

#include <array>

namespace talvano {

// The user's own presence; its text is published to the engine as the presence note.
struct AppPresence {
    QString statusText;
    // Carried along and compared deeply; nothing here sets it.
    platform::Json r;

    bool operator==(const AppPresence&) const = default;
};

// "Online", "Offline", "busy", in this order.
inline const std::array<AppPresence, 3>& preloadedStatuses() {
    static const std::array<AppPresence, 3> statuses{AppPresence{QStringLiteral("Online"), nullptr},
                                                     AppPresence{QStringLiteral("Offline"), nullptr},
                                                     AppPresence{QStringLiteral("busy"), nullptr}};
    return statuses;
}

} // namespace talvano
