#pragma once

#include <QStringList>

namespace parlokit {

// The buddy addresses subscribed here, a set in insertion order.
struct AppPresenceState {
    QStringList buddies;

    bool operator==(const AppPresenceState&) const = default;
};

} // namespace parlokit
