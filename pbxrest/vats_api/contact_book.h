#pragma once

// The three contact books: the domain's users by group, and the domain's and the user's own
// address books.

#include "pbxrest/vats_api/enums.h"

#include "platform/json/ordered_json.h"
#include "platform/json/record_fields.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pbxrest {

// One phone number of a domain user.
struct ContactUser_NumbersList_Item {
    QString number;
    NumberType contactType = NumberType::swaggerGeneratedUnknown;

    static ContactUser_NumbersList_Item fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const ContactUser_NumbersList_Item&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = ContactUser_NumbersList_Item;
        return platform::record("ContactUser$NumbersList$Item", f::text("number", &R::number),
                                f::enumeration("contactType", &R::contactType));
    }
};

// One domain user; "id" is required.
struct ContactUser {
    double id = 0;
    QString name;
    QString displayName;
    QString position;
    bool isOperator = false;
    QString pin;
    UserState state = UserState::swaggerGeneratedUnknown;
    QList<QString> numbers;
    QList<ContactUser_NumbersList_Item> numbersList;

    static ContactUser fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const ContactUser&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = ContactUser;
        return platform::record("ContactUser", f::requiredReal("id", &R::id), f::text("name", &R::name),
                                f::text("displayName", &R::displayName), f::text("position", &R::position),
                                f::flag("isOperator", &R::isOperator), f::text("pin", &R::pin),
                                f::enumeration("state", &R::state), f::textList("numbers", &R::numbers),
                                f::recordList("numbersList", &R::numbersList));
    }
};

// One group of domain users; element of the answer of GET "/domain/contacts/users".
struct ContactUsersGroup {
    std::int64_t id = 0;
    QString name;
    QString pin;
    QList<ContactUser> users;

    static ContactUsersGroup fromJson(const platform::Json& json);
    static constexpr auto fromJsonFactory = &ContactUsersGroup::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const ContactUsersGroup&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = ContactUsersGroup;
        return platform::record("ContactUsersGroup", f::integer("id", &R::id), f::text("name", &R::name),
                                f::text("pin", &R::pin), f::recordList("users", &R::users));
    }
};

// One phone number of an address-book entry; also the number element of the contacts screens'
// own records.
struct AddressNumber {
    double id = 0;
    QString number;
    NumberType numberType = NumberType::swaggerGeneratedUnknown;

    static AddressNumber fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const AddressNumber&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = AddressNumber;
        return platform::record("AddressNumber", f::requiredReal("id", &R::id), f::text("number", &R::number),
                                f::enumeration("numberType", &R::numberType));
    }
};

// One address-book entry; "pin" may be any JSON value but null and is kept as read.
struct AddressBook {
    std::optional<double> id;
    double groupId = 0;
    QString name;
    platform::Json pin;
    QString position;
    QString email;
    QList<AddressNumber> numbers;

    static AddressBook fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    // Its JSON value compares key by key.
    bool operator==(const AddressBook& other) const;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = AddressBook;
        return platform::record("AddressBook", f::optionalReal("id", &R::id),
                                f::requiredReal("groupId", &R::groupId), f::text("name", &R::name),
                                f::requiredValue("pin", &R::pin), f::text("position", &R::position),
                                f::text("email", &R::email), f::recordList("numbers", &R::numbers));
    }
};

// One group of an address book (domain or personal); element of the answers of GET
// "/domain/contacts" and GET "/user/{id}/contacts".
struct AddressGroup {
    double id = 0;
    QString name;
    AddressGroupOwnerType ownerType = AddressGroupOwnerType::usergroup;
    QList<AddressBook> contacts;

    static AddressGroup fromJson(const platform::Json& json);
    static constexpr auto fromJsonFactory = &AddressGroup::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const AddressGroup&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = AddressGroup;
        // Missing or non-text: usergroup, as addressGroupOwnerTypeOwnerTypeFromJson reads it.
        return platform::record("AddressGroup", f::requiredReal("id", &R::id), f::text("name", &R::name),
                                f::enumeration("ownerType", &R::ownerType, AddressGroupOwnerType::usergroup),
                                f::recordList("contacts", &R::contacts));
    }
};

} // namespace pbxrest
