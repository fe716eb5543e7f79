#pragma once

#include "platform/json/json.h"

#include <QString>

namespace talvano {

// The kinds of SIP subscriptions; the value name ends the stored subscription key
// (the user's full id, "_" and the name).
enum class SipNotificationType { presence, dialog, lostCalls, queueState };
constexpr auto jsonEnumTable(SipNotificationType) {
    using E = SipNotificationType;
    return platform::strictEnum<E>("SipNotificationType", {{E::presence, "presence"},
                                                           {E::dialog, "dialog"},
                                                           {E::lostCalls, "lostCalls"},
                                                           {E::queueState, "queueState"}});
}

inline QString sipNotificationTypeName(SipNotificationType type) {
    return QString::fromUtf8(platform::enumWire(type)->data());
}

} // namespace talvano
