#pragma once

#include "pbxrest/vats_api/contact_book.h"
#include "platform/json/json.h"
#include "talvano/models/contact.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace talvano {

// One group of a book with its members in display order.
struct ContactGroup {
    std::int64_t id = -1;
    QString displayName;
    int childNum = 0; // members as the PBX delivered them
    ContactType contactType = ContactType::unknown;
    QList<Contact> contacts;
    QString domainName;
    std::optional<std::int64_t> groupPin;

    // Members compare element by element, in order, by contact equality.
    bool operator==(const ContactGroup&) const = default;
    std::size_t hashCode() const;

    // A group of the personal or domain book; throws ContactBuildError when an entry cannot
    // become a contact.
    static ContactGroup fromAddressGroup(const pbxrest::AddressGroup& group, ContactType contactType,
                                         const QString& domainName);
    // What a domain user's state becomes while the users' groups are built.
    using PresenceSink = std::function<void(const Contact&, pbxrest::UserState)>;
    // A group of domain users without the signed-in user (`ownLogin`); each member's state goes
    // to `presence` as it is built. Throws ContactBuildError as above, also for a group without
    // an extension.
    static ContactGroup fromContactUsersGroup(const pbxrest::ContactUsersGroup& group,
                                              const QString& domainName, const QString& ownLogin,
                                              const PresenceSink& presence);

    static ContactGroup fromJson(const platform::Json& json);
    platform::Json toJson() const;
    QString toString() const;

    static auto jsonFields() {
        namespace f = platform::field;
        using R = ContactGroup;
        return platform::record(
            "ContactGroup", f::requiredInteger("id", &R::id), f::requiredText("displayName", &R::displayName),
            f::integer("childNum", &R::childNum), f::enumeration("contactType", &R::contactType),
            f::recordList("contacts", &R::contacts), f::requiredText("domainName", &R::domainName),
            f::optional("groupPin", &R::groupPin));
    }
};

// Orders by the lower-cased display name (code units); equal names keep their order.
template <class T> void sortByLowerDisplayName(QList<T>& items) {
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) {
        return a.displayName.toLower() < b.displayName.toLower();
    });
}

} // namespace talvano
