/*
 * Turns the data of a contact into what the contact pages show and dial: an icon, a status text, a
 * name width, a call target, an e-mail link. The functions hold no state and work on their
 * arguments alone. The two target functions form a chain: the one for a tap on the name tries the
 * name first and then falls back to the default target, which uses the number-kind mapping to
 * build its CallNumber.
 */
#include "talvano/pages/contacts/contact_helpers.h"

#include <QUrlQuery>

namespace talvano {

SvgGenImage getAddressNumberIcon(pbxrest::NumberType numberType, const icons::x16x16& icons) {
    using N = pbxrest::NumberType;
    switch (numberType) {
    case N::mobile:
        return icons.numberMobile();
    case N::office:
        return icons.numberOffice();
    case N::ip:
        return icons.numberPin();
    case N::other:
        return icons.mainMenuNumbers();
    case N::home:
        return icons.numberHome();
    // There is no default label, so a compiler that checks switches over enums can point out a
    // newly added kind; until it gets a case, it ends at the unknown icon below.
    case N::swaggerGeneratedUnknown:
        break;
    }
    return icons.numberUnknown();
}

QString getContactStatusText(pbxrest::UserState state, const TalvanoLocalizations& texts) {
    using S = pbxrest::UserState;
    switch (state) {
    case S::online:
        return texts.statusOnline();
    case S::opAlerting:
        return texts.statusIncomingCall();
    case S::opTalking:
    case S::opConnected:
        return texts.statusTalking();
    case S::opAftercall:
        return texts.statusAfterCallWork();
    case S::opBreak:
        return texts.statusTechnicalBreak();
    case S::opAway:
        return texts.statusAway();
    // An outbound state has no text of its own here and so reads the same as offline.
    case S::opOutbound:
    case S::offline:
    case S::swaggerGeneratedUnknown:
        break;
    }
    return texts.statusOffline();
}

CallNumberType callNumberTypeOf(pbxrest::NumberType numberType) {
    using N = pbxrest::NumberType;
    switch (numberType) {
    case N::mobile:
        return CallNumberType::mobile;
    case N::office:
        return CallNumberType::office;
    case N::ip:
        return CallNumberType::ip;
    case N::home:
        return CallNumberType::home;
    case N::other:
    case N::swaggerGeneratedUnknown:
        break;
    }
    return CallNumberType::sip;
}

int getMaxWidth(int numbers, bool subscriptionMode) {
    static constexpr int widths[] = {310, 295, 275, 255, 235, 215};
    // The range check keeps the index inside the six entries. Two numbers give 275, or 225 in
    // subscription mode.
    const int width = numbers >= 0 && numbers <= 5 ? widths[numbers] : 315;
    return subscriptionMode ? width - 50 : width;
}

QString dialledExtension(const Contact& contact) {
    if (!contact.pin) {
        return {};
    }
    const QString pin = QString::number(*contact.pin);
    // Pin 105 gives "*105" for a personal contact and "105" for the other types; a contact without
    // a pin gives an empty string.
    return contact.contactType == ContactType::personal ? QStringLiteral("*") + pin : pin;
}

std::optional<CallNumber> defaultCallTarget(const Contact& contact) {
    // An empty name counts as no name, so such a user is still reached by the first number.
    if (contact.contactType == ContactType::domainUsers && contact.name && !contact.name->isEmpty()) {
        return CallNumber{CallNumberType::sip, *contact.name};
    }
    if (!contact.numbers.isEmpty()) {
        const auto& first = contact.numbers.front();
        return CallNumber{callNumberTypeOf(first.numberType), first.number};
    }
    return std::nullopt;
}

std::optional<CallNumber> displayNameCallTarget(const Contact& contact) {
    // Here the name counts for every contact type, not just domain users. Past this test the name
    // is missing or empty, so the fallback can only yield the first number or nothing.
    if (contact.name && !contact.name->isEmpty()) {
        return CallNumber{CallNumberType::sip, *contact.name};
    }
    return defaultCallTarget(contact);
}

QUrl newEmailUrl(const QString& address, const QString& subject) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode: a "%" in the address is a literal character, not an escape.
    url.setPath(address, QUrl::DecodedMode);
    QUrlQuery query;
    // QUrlQuery reads "%" followed by two hex digits as an escape, so each "%" is escaped
    // beforehand: "50%20" goes in as "50%2520" and arrives as typed. The replacement works in
    // place, hence the copy of the subject.
    query.addQueryItem(QStringLiteral("subject"),
                       QString(subject).replace(QLatin1Char('%'), QStringLiteral("%25")));
    url.setQuery(query);
    return url;
}

} // namespace talvano
