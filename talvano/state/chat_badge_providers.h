#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/contact.h"

#include <QList>

#include <cstdint>

namespace talvano {

// The unread count of the contact's chat; follows every change of the chat store.
extern const platform::ProviderFamily<std::int64_t, Contact> contactUnreadMessagesProvider;
// The unread counts of the group's members that are domain users, summed (keyed by the group's
// contacts).
extern const platform::ProviderFamily<std::int64_t, QList<Contact>> contactGroupUnreadMessagesProvider;

} // namespace talvano
