/*
 * Passes each request to the engine entry of the same name through PARLOKIT_CALL and returns
 * nothing to the caller.
 */
#include "parlokit/bindings/presence_controller.h"

#include "parlokit/bindings/engine_call.h"

namespace parlokit {

void PresenceController::publish(const QString& accountId, bool status, const QString& note) {
    // The entry's suffix gives the argument order: String, Boolean, String.
    PARLOKIT_CALL(parlokit_bindings_PresenceController_publish__String_Boolean_String, accountId, status,
                  note);
}

void PresenceController::subscribeBuddy(const QString& accountId, const QString& uri, bool subscribe) {
    PARLOKIT_CALL(parlokit_bindings_PresenceController_subscribeBuddy__String_String_Boolean, accountId, uri,
                  subscribe);
}

} // namespace parlokit
