#pragma once

#include "pbxrest/vats_api/contact_book.h"
#include "platform/json/json.h"
#include "talvano/models/contact.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

// Orders by the lower-cased display name (code units); equal names keep their order. Each name
// is lowered once: lowering inside the comparison made two new texts per comparison, which for
// a group of thousands was most of a book's build.
template <class T> void sortByLowerDisplayName(QList<T>& items) {
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        keys.emplace_back(items.at(i).displayName.toLower(), i);
    }
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(keys.begin(), keys.end(), byKey)) {
        return;
    }
    std::stable_sort(keys.begin(), keys.end(), byKey);
    QList<T> sorted;
    sorted.reserve(items.size());
    T* const from = items.data();
    for (const auto& key : keys) {
        sorted.append(std::move(from[key.second]));
    }
    items = std::move(sorted);
}

} // namespace talvano
