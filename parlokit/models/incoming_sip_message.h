#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>

namespace parlokit {

// A SIP text message for an account: the sender and content type to body, in the engine's order.
struct IncomingSipMessage {
    QString peerUri;
    StringMap body;

    bool operator==(const IncomingSipMessage&) const = default;
};

} // namespace parlokit
