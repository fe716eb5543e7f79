/*
 * Builds contact groups from the two kinds of PBX group and gives them their hash, JSON and text
 * forms. Both builders convert each entry through Contact::create, collect the results in a local
 * group and sort it last by display name. A ContactBuildError from any entry therefore leaves the
 * caller without a group, not with a partial one.
 */
#include "talvano/models/contact_group.h"

#include "platform/json/json_hash.h"

#include <QStringList>

#include <algorithm>

namespace talvano {

std::size_t ContactGroup::hashCode() const {
    std::size_t seed = std::hash<std::int64_t>{}(id);
    seed = platform::hashCombine(seed, qHash(displayName));
    seed = platform::hashCombine(seed, static_cast<std::size_t>(childNum));
    seed = platform::hashCombine(seed, static_cast<std::size_t>(contactType));
    // Members are mixed in by position, matching the ordered comparison in operator==: the same
    // contacts in another order are a different group. Each adds only its id and type, so its
    // other details do not count.
    for (const auto& contact : contacts) {
        seed = platform::hashCombine(seed, contact.hashCode());
    }
    seed = platform::hashCombine(seed, qHash(domainName));
    // An absent extension mixes in a fixed value, so the number of mixing steps is the same with
    // and without one.
    return platform::hashCombine(seed, groupPin ? std::hash<std::int64_t>{}(*groupPin) : 0x9e37U);
}

ContactGroup ContactGroup::fromAddressGroup(const pbxrest::AddressGroup& group, ContactType contactType,
                                            const QString& domainName) {
    ContactGroup out;
    out.id = contactIdOf(group.id);
    out.displayName = group.name;
    out.childNum = static_cast<int>(group.contacts.size());
    out.contactType = contactType;
    out.domainName = domainName;
    out.contacts.reserve(group.contacts.size());
    for (const auto& entry : group.contacts) {
        out.contacts.append(Contact::create(contactType, entry, domainName));
    }
    sortByLowerDisplayName(out.contacts);
    return out;
}

ContactGroup ContactGroup::fromContactUsersGroup(const pbxrest::ContactUsersGroup& group,
                                                 const QString& domainName, const QString& ownLogin,
                                                 const PresenceSink& presence) {
    ContactGroup out;
    // Parsed before the loop, so a group with an unreadable extension throws before presence has
    // been called for anyone.
    out.groupPin = parsePin(group.pin);
    out.id = group.id;
    out.displayName = group.name;
    out.childNum = static_cast<int>(group.users.size()); // counted before the user is left out
    out.contactType = ContactType::domainUsers;
    out.domainName = domainName;
    out.contacts.reserve(static_cast<qsizetype>(group.users.size()));
    for (const auto& user : group.users) {
        // The comparison is case-sensitive. The skipped user is neither converted nor reported to
        // presence, so their own extension is not parsed. With three users including this one,
        // childNum is 3 and contacts ends with 2.
        if (user.name == ownLogin) {
            continue;
        }
        Contact contact = Contact::create(ContactType::domainUsers, user, domainName);
        // Calling an empty std::function would throw, so the test lets a caller pass none. The
        // call comes before the move below, which empties contact. If a later user throws, the
        // states already reported stay reported.
        if (presence) {
            presence(contact, user.state);
        }
        out.contacts.append(std::move(contact));
    }
    // Order is part of equality and hash, so sorting makes the result less dependent on the order
    // of delivery; only equal lower-cased names keep theirs.
    sortByLowerDisplayName(out.contacts);
    return out;
}

ContactGroup ContactGroup::fromJson(const platform::Json& json) {
    // Nothing is sorted or recounted here: childNum comes from its own JSON member and may differ
    // from the size of contacts.
    return platform::fromJson<ContactGroup>(json);
}

platform::Json ContactGroup::toJson() const {
    return platform::toJson(*this);
}

QString ContactGroup::toString() const {
    QStringList members;
    for (const auto& contact : contacts) {
        members << contact.toString();
    }
    const QStringList fields{
        QStringLiteral("id: ") + QString::number(id),
        QStringLiteral("displayName: ") + displayName,
        QStringLiteral("childNum: ") + QString::number(childNum),
        QStringLiteral("contactType: ") + contactTypeText(contactType),
        QStringLiteral("contacts: [") + members.join(QStringLiteral(", ")) + QStringLiteral("]"),
        QStringLiteral("domainName: ") + domainName,
        QStringLiteral("groupPin: ") + (groupPin ? QString::number(*groupPin) : QStringLiteral("null"))};
    return QStringLiteral("ContactGroup(") + fields.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace talvano
