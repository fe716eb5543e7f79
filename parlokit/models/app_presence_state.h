#pragma once

#include <QSet>
#include <QStringList>

namespace parlokit {

// The buddy addresses subscribed here, a set in insertion order.
struct AppPresenceState {
    QStringList buddies;

    // Sets compare as sets: the order of subscription does not matter.
    bool operator==(const AppPresenceState& other) const {
        return QSet<QString>(buddies.begin(), buddies.end()) ==
               QSet<QString>(other.buddies.begin(), other.buddies.end());
    }
};

} // namespace parlokit
