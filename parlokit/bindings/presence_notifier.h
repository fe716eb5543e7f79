/*
 * Declares an abstract listener that is registered as live from construction to destruction, so a
 * callback can check its address before calling it.
 */
#pragma once

#include "parlokit/bindings/native_listener.h"
#include "parlokit/bindings/native_types.h"

namespace parlokit {

// Presence answers of the engine, one method per slot.
class PresenceNotifier : public NativeListener {
public:
    // Runs before a derived constructor, so the object counts as live before its own fields are
    // set.
    PresenceNotifier() : NativeListener(ListenerKind::presence) { attach(this); }
    virtual ~PresenceNotifier() = default;

    virtual void serverError(const QString& accountId, const QString& error, const QString& message) = 0; // 0
    virtual void newBuddyNotification(const QString& accountId, const QString& buddyUri, int status,
                                      const QString& note) = 0; // 1
    virtual void subscriptionStateChanged(const QString& accountId, const QString& buddyUri,
                                          int state) = 0; // 2
};

} // namespace parlokit
