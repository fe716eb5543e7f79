#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "pbxrest/vats_api/enums.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/contact.h"
#include "talvano/models/contact_group.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>

namespace talvano {

// The books that contactGroupsProvider loads, in the order the all-lists join them.
inline constexpr ContactType contactBooks[] = {ContactType::personal, ContactType::domain,
                                               ContactType::domainUsers};

// The groups of one book (personal, domain or domainUsers; any other key fails), ordered by
// name. One entry that cannot be built fails the whole book.
extern const platform::FutureProviderFamily<QList<ContactGroup>, ContactType> contactGroupsProvider;
// Every contact of one book's groups once, in group order; empty when the book failed.
extern const platform::FutureProviderFamily<QList<Contact>, ContactType> contactsProvider;
// Empty without a session; else the contacts (groups) of the personal, domain and users books.
extern const platform::FutureProvider<QList<Contact>> allContactsProvider;
extern const platform::FutureProvider<QList<ContactGroup>> allContactGroupsProvider;

// The last complete all-lists, read synchronously by everything below; written only by the
// app-wide state controller, so a reload keeps the previous lists until it completes.
extern const platform::StateProvider<QList<Contact>> persistentContactsCacheProvider;
extern const platform::StateProvider<QList<ContactGroup>> persistentContactGroupsCacheProvider;

// Cached contacts of one type by id; a later one with the same id wins.
extern const platform::ProviderFamily<std::map<std::int64_t, Contact>, ContactType> contactsByIdProvider;
// Cached domain users by login (present and not empty); a later one wins.
extern const platform::Provider<std::map<QString, Contact>> userContactsByNameProvider;
// Each cached contact of one type with the cached groups of that type that list it (empty for
// unknown and group).
using ContactGroupInfo = std::map<Contact, QList<ContactGroup>>;
extern const platform::ProviderFamily<ContactGroupInfo, ContactType> contactGroupInfoProvider;
// A domain user's state as the last users' load reported it; offline until one did.
extern const platform::StateProviderFamily<pbxrest::UserState, Contact> contactPresenceProvider;
// Domain users whose reported state is not offline: operators first, then the others.
extern const platform::Provider<QList<Contact>> onlineContactsProvider;
// Cached contacts whose id is in the favourites of their own book, in cache order.
extern const platform::Provider<QList<Contact>> allFavsProvider;

} // namespace talvano

PLATFORM_STATE_EXTERN(QList<talvano::Contact>);
