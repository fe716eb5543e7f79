#pragma once

#include "platform/state/state.h"
#include "talvano/state/sip_notification_type.h"

namespace talvano {

// The subscription kind being chosen on the subscriptions page; the contact rows in
// selection mode take their limit from it.
inline const platform::StateProvider<SipNotificationType> notificationTabProvider{
    "notificationTabProvider", [](platform::Ref&) { return SipNotificationType::presence; }};

// How many users of a kind can be chosen: 24 for presence, 10 for dialog, none otherwise.
inline int subscriptionLimit(SipNotificationType type) {
    switch (type) {
    case SipNotificationType::presence:
        return 24;
    case SipNotificationType::dialog:
        return 10;
    default:
        return 0;
    }
}

} // namespace talvano
