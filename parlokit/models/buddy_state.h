#pragma once

#include <QString>

namespace parlokit {

// Presence of one buddy address.
struct BuddyState {
    QString uri;
    // The last subscription state number; 0 means the subscription is gone.
    int subState = 0;
    // A subscription is held here; only active buddies take presence notes.
    bool active = false;
    // The last presence note, lower-cased.
    QString state = QStringLiteral("Offline");

    bool operator==(const BuddyState&) const = default;
};

} // namespace parlokit
