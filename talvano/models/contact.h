#pragma once

#include "pbxrest/vats_api/contact_book.h"
#include "pbxrest/vats_api/enums.h"
#include "platform/json/json.h"
#include "talvano/models/contact_type.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace talvano {

// One address-book entry. Two contacts are the same contact when id and book are equal:
// a contact rebuilt by a reload stays the one the sets and maps hold.
struct Contact {
    std::int64_t id = -1;
    ContactType contactType = ContactType::unknown;
    QString displayName;
    std::optional<QString> name; // a domain user's SIP login
    std::optional<std::int64_t> pin;
    std::optional<QString> email;
    QString domainName;
    bool isOperator = false;
    std::optional<QString> position;
    QList<pbxrest::AddressNumber> numbers;

    // Defined in the source: copying, moving and destroying all these members is compiled once.
    Contact();
    Contact(const Contact&);
    Contact(Contact&&) noexcept;
    Contact& operator=(const Contact&);
    Contact& operator=(Contact&&) noexcept;
    ~Contact();

    bool operator==(const Contact& other) const { return id == other.id && contactType == other.contactType; }
    // The same two values, so ordered maps agree with equality.
    bool operator<(const Contact& other) const {
        return contactType != other.contactType ? contactType < other.contactType : id < other.id;
    }
    std::size_t hashCode() const;

    // A party in no book: id -1, "???" for what is not given.
    static Contact unknown(std::optional<QString> displayName = std::nullopt,
                           std::optional<QString> domainName = std::nullopt);
    // From an entry of the personal or domain book; throws ContactBuildError on an id or pin
    // that cannot be read.
    static Contact create(ContactType contactType, const pbxrest::AddressBook& source,
                          const QString& domainName);
    // From a domain user.
    static Contact create(ContactType contactType, const pbxrest::ContactUser& source,
                          const QString& domainName);

    static Contact fromJson(const platform::Json& json);
    platform::Json toJson() const;
    QString toString() const;

    static auto jsonFields() {
        namespace f = platform::field;
        using R = Contact;
        return platform::record(
            "Contact", f::requiredInteger("id", &R::id), f::enumeration("contactType", &R::contactType),
            f::requiredText("displayName", &R::displayName), f::optionalText("name", &R::name),
            f::optional("pin", &R::pin), f::optionalText("email", &R::email),
            f::requiredText("domainName", &R::domainName), f::flag("isOperator", &R::isOperator),
            f::optionalText("position", &R::position), f::recordList("numbers", &R::numbers));
    }
};

// An entry or group of a book that cannot become a contact; fails the whole book.
class ContactBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An extension as the books deliver it (a JSON number or text) parsed as a decimal integer;
// throws ContactBuildError for anything else ("", letters, 101.0).
std::int64_t parsePin(const platform::Json& value);
std::int64_t parsePin(const QString& text);

// The numeric id of a book entry as an integer, fraction dropped.
std::int64_t contactIdOf(double id);

} // namespace talvano

template <> struct std::hash<talvano::Contact> {
    std::size_t operator()(const talvano::Contact& contact) const noexcept { return contact.hashCode(); }
};
