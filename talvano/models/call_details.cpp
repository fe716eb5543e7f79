/*
 * Builds, compares, hashes and converts the far end of a call. The factories start from a default
 * CallDetails and fill in contact and number, leaving the flags false and the optional ids empty.
 * JSON goes through the field tables in the header, while hashing and text output list the members
 * by hand.
 */
#include "talvano/models/call_details.h"

#include "platform/json/json_hash.h"

#include <QStringList>

#include <stdexcept>

namespace talvano {

namespace {

QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

CallDetails::CallDetails() = default;
CallDetails::CallDetails(const CallDetails&) = default;
CallDetails::CallDetails(CallDetails&&) noexcept = default;
CallDetails& CallDetails::operator=(const CallDetails&) = default;
CallDetails& CallDetails::operator=(CallDetails&&) noexcept = default;
CallDetails::~CallDetails() = default;
// A member added to the struct joins this comparison by itself, but hashCode, toString and
// jsonFields each need it added.
bool CallDetails::operator==(const CallDetails&) const = default;

// Covers the same two members as the comparison, so equal numbers hash alike; the type counts, and
// "204" as pin differs from "204" as sip.
std::size_t CallNumber::hashCode() const {
    std::size_t seed = platform::hashBytes("CallNumber");
    seed = platform::hashCombine(seed, static_cast<std::size_t>(type));
    return platform::hashCombine(seed, qHash(number));
}

QString CallNumber::toString() const {
    return QStringLiteral("CallNumber(type: ") + platform::enumText(type) + QStringLiteral(", number: ") +
           number + QStringLiteral(")");
}

std::size_t CallDetails::hashCode() const {
    std::size_t seed = platform::hashBytes("CallDetails");
    // Equal details must hash alike, so the contact's hash may depend on nothing that its own
    // comparison ignores.
    seed = platform::hashCombine(seed, contact.hashCode());
    seed = platform::hashCombine(seed, number.hashCode());
    seed = platform::hashCombine(seed, forCurrentCampaign ? 1U : 2U);
    seed = platform::hashCombine(seed, forTransfer ? 1U : 2U);
    seed = platform::hashCombine(seed, fromCard ? 1U : 2U);
    // An absent id takes a fixed value instead. If a real id hashes to the same value the two
    // merely collide, and operator== still tells them apart.
    seed = platform::hashCombine(
        seed, missingACDCallGroupId ? std::hash<std::int64_t>{}(*missingACDCallGroupId) : 0x51U);
    return platform::hashCombine(seed, communicationId ? qHash(*communicationId) : 0x52U);
}

CallDetails CallDetails::unknown(std::optional<QString> number, std::optional<QString> domainName) {
    CallDetails details;
    details.contact = Contact::unknown(number, domainName);
    details.number = CallNumber::unknown(number.value_or(QStringLiteral("???")));
    return details;
}

CallDetails CallDetails::group(const ContactGroup& group) {
    // Checked first because the extension is dereferenced below to make the number; extension 204
    // becomes a pin number with the text "204".
    if (!group.groupPin) {
        throw std::invalid_argument("a group without an extension is no call target");
    }
    CallDetails details;
    // Replaces the unknown contact that the default member initializer put there, so fields not
    // set below start from a plain Contact.
    details.contact = Contact{};
    details.contact.id = group.id;
    details.contact.contactType = ContactType::group;
    details.contact.displayName = group.displayName;
    details.contact.domainName = group.domainName;
    details.number = CallNumber{CallNumberType::pin, QString::number(*group.groupPin)};
    return details;
}

CallDetails CallDetails::fromJson(const platform::Json& json) {
    return platform::fromJson<CallDetails>(json);
}

platform::Json CallDetails::toJson() const {
    return platform::toJson(*this);
}

QString CallDetails::toString() const {
    const QStringList fields{
        QStringLiteral("contact: ") + contact.toString(),
        QStringLiteral("number: ") + number.toString(),
        QStringLiteral("forCurrentCampaign: ") + flagText(forCurrentCampaign),
        QStringLiteral("forTransfer: ") + flagText(forTransfer),
        QStringLiteral("fromCard: ") + flagText(fromCard),
        QStringLiteral("missingACDCallGroupId: ") +
            (missingACDCallGroupId ? QString::number(*missingACDCallGroupId) : QStringLiteral("null")),
        QStringLiteral("communicationId: ") + communicationId.value_or(QStringLiteral("null"))};
    return QStringLiteral("CallDetails(") + fields.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace talvano
