#pragma once

#include "platform/state/state.h"

#include <QString>

#include <set>

namespace talvano {

// The kinds of SIP subscriptions the application keeps.
enum class SipNotificationType { presence, dialog, lostCalls, queueState };

// The name of a kind, as the keys of the box "user_subs" carry it.
QString sipNotificationTypeName(SipNotificationType type);

// The SIP users (or domains) subscribed for one kind.
inline const platform::StateProviderFamily<std::set<QString>, SipNotificationType> buddyStorageProvider{
    "buddyStorageProvider", [](platform::Ref&, const SipNotificationType&) { return std::set<QString>(); }};

} // namespace talvano
