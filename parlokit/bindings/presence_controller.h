#pragma once

#include <QString>

namespace parlokit {

// Publishing the user's presence and subscribing to other users' presence; the
// answers arrive as PresenceNotifier events.
class PresenceController {
public:
    static void publish(const QString& accountId, bool status, const QString& note);
    static void subscribeBuddy(const QString& accountId, const QString& uri, bool subscribe);
};

} // namespace parlokit
