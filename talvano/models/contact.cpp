/*
 * Builds contacts from the two kinds of book entry and gives them their hash, JSON and text forms.
 * Both create overloads pass the id through contactIdOf and the extension through parsePin, which
 * throw ContactBuildError instead of returning a substitute, so a contact is either built
 * completely or not at all.
 */
#include "talvano/models/contact.h"

#include "platform/json/json_hash.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace talvano {

namespace {

QString optionalText(const std::optional<QString>& value) {
    return value ? *value : QStringLiteral("null");
}

} // namespace

Contact::Contact() = default;
Contact::Contact(const Contact&) = default;
Contact::Contact(Contact&&) noexcept = default;
Contact& Contact::operator=(const Contact&) = default;
Contact& Contact::operator=(Contact&&) noexcept = default;
Contact::~Contact() = default;

// Uses exactly the two members that operator== compares. Adding another, such as displayName,
// would give equal contacts different hashes and make hashed lookups miss a contact renamed by a
// reload.
std::size_t Contact::hashCode() const {
    return platform::hashCombine(std::hash<std::int64_t>{}(id), static_cast<std::size_t>(contactType));
}

// Only an absent name is replaced; an empty one stays empty. Results of this function all compare
// equal whatever their names, because id and contactType are the same in each.
Contact Contact::unknown(std::optional<QString> displayName, std::optional<QString> domainName) {
    Contact contact;
    contact.id = -1;
    contact.contactType = ContactType::unknown;
    contact.displayName = displayName.value_or(QStringLiteral("???"));
    contact.domainName = domainName.value_or(QStringLiteral("???"));
    return contact;
}

std::int64_t parsePin(const QString& text) {
    // The sign is cut off only for the digit check; the conversion below still sees it, so "-12"
    // gives -12, while "+-5" leaves "-5" and is refused.
    const QString digits =
        text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    // Starting from false for no digits refuses an empty text and a lone sign. The check is needed
    // besides toLongLong, which would accept surrounding blanks, as in " 101".
    bool allDigits = !digits.isEmpty();
    for (const QChar c : digits) {
        allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    }
    bool ok = false;
    // ok catches what the digit check cannot: 9223372036854775808 is all digits but one too large
    // for 64 bits. The fixed base 10 reads "010" as 10.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!allDigits || !ok) {
        throw ContactBuildError("an extension that is not a decimal integer");
    }
    return value;
}

std::int64_t parsePin(const platform::Json& value) {
    if (value.is_string()) {
        // Text is unwrapped first because dump would put quotes around it, and the digit check
        // would then refuse it.
        return parsePin(QString::fromStdString(value.get<std::string>()));
    }
    // The JSON text of a number: 101.0 keeps its fraction and is refused.
    return parsePin(QString::fromStdString(value.dump()));
}

std::int64_t contactIdOf(double id) {
    const double whole = std::trunc(id);
    // The upper test is >= because the largest 64-bit integer rounds up to 2^63 as a double, and
    // that value no longer fits; the lower limit, -2^63, is exact and allowed. NaN and infinity
    // survive trunc and are stopped by isfinite. Casting any of these would be undefined
    // behaviour. An id of 12.9 passes and becomes 12.
    if (!std::isfinite(whole) || whole < static_cast<double>(std::numeric_limits<std::int64_t>::min()) ||
        whole >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        throw ContactBuildError("an id that is no integer");
    }
    return static_cast<std::int64_t>(whole);
}

Contact Contact::create(ContactType contactType, const pbxrest::AddressBook& source,
                        const QString& domainName) {
    // The id is optional in this kind of entry and must be tested before it is dereferenced below.
    if (!source.id) {
        throw ContactBuildError("an address-book entry without an id");
    }
    Contact contact;
    contact.id = contactIdOf(*source.id);
    contact.pin = parsePin(source.pin);
    contact.contactType = contactType;
    contact.displayName = source.name;
    contact.email = source.email;
    contact.position = source.position;
    contact.numbers = source.numbers;
    contact.domainName = domainName;
    return contact;
}

Contact Contact::create(ContactType contactType, const pbxrest::ContactUser& source,
                        const QString& domainName) {
    Contact contact;
    contact.id = contactIdOf(source.id);
    contact.pin = parsePin(source.pin);
    contact.contactType = contactType;
    contact.displayName = source.displayName;
    contact.name = source.name;
    contact.isOperator = source.isOperator;
    contact.position = source.position;
    contact.domainName = domainName;
    // The numbers are rebuilt as AddressNumber, in their given order, so contacts from both
    // sources hold the same element type.
    for (const auto& item : source.numbersList) {
        contact.numbers.append(pbxrest::AddressNumber{-1, item.number, item.contactType});
    }
    return contact;
}

Contact Contact::fromJson(const platform::Json& json) {
    // The conversion follows the list in jsonFields; a new member takes part in both directions
    // only once it is named there.
    return platform::fromJson<Contact>(json);
}

platform::Json Contact::toJson() const {
    return platform::toJson(*this);
}

QString Contact::toString() const {
    QStringList numberTexts;
    for (const auto& n : numbers) {
        numberTexts << n.number;
    }
    const QStringList fields{
        QStringLiteral("id: ") + QString::number(id),
        QStringLiteral("contactType: ") + contactTypeText(contactType),
        QStringLiteral("displayName: ") + displayName,
        QStringLiteral("name: ") + optionalText(name),
        QStringLiteral("pin: ") + (pin ? QString::number(*pin) : QStringLiteral("null")),
        QStringLiteral("email: ") + optionalText(email),
        QStringLiteral("domainName: ") + domainName,
        QStringLiteral("isOperator: ") + (isOperator ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("position: ") + optionalText(position),
        QStringLiteral("numbers: [") + numberTexts.join(QStringLiteral(", ")) + QStringLiteral("]")};
    return QStringLiteral("Contact(") + fields.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace talvano
