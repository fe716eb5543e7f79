#pragma once

#include "platform/json/json.h"

#include <QString>

namespace talvano {

// The book a contact or group comes from; fav and online are the synthetic groups of the search.
enum class ContactType { domain, personal, domainUsers, unknown, group, fav, online };
constexpr auto jsonEnumTable(ContactType) {
    using E = ContactType;
    return platform::strictEnum<E>("ContactType", {{E::domain, "domain"},
                                                   {E::personal, "personal"},
                                                   {E::domainUsers, "domainUsers"},
                                                   {E::unknown, "unknown"},
                                                   {E::group, "group"},
                                                   {E::fav, "fav"},
                                                   {E::online, "online"}});
}

// "ContactType." and the value name; part of the stored favourites keys.
inline QString contactTypeText(ContactType type) {
    return platform::enumText(type);
}

} // namespace talvano
