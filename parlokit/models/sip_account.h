#pragma once

#include "parlokit/bindings/native_types.h"

#include <QString>

namespace parlokit {

// One engine account: its last registration state text and its detail map.
struct SipAccount {
    QString state = QStringLiteral("UNREGISTERED");
    StringMap details;

    // Maps compare by their entries, whatever their order.
    bool operator==(const SipAccount& other) const;
    // The text form for traces: the password is never shown.
    QString toString() const;
};

} // namespace parlokit
