/*
 * Scans the contacts once and returns on the first match; when none fits, the number and domain go
 * into an unknown contact.
 */
#include "talvano/state/search_call_details.h"

namespace talvano {

CallDetails searchCallDetails(const QString& number, const QList<Contact>& contacts,
                              const QString& domainName, platform::Logger* log) {
    if (log) {
        log->debug(QStringLiteral("contactForCallProvider: Trying to find contact for ") + number +
                   QStringLiteral(" (domain ") + domainName + QStringLiteral(")"));
    }
    for (const auto& contact : contacts) {
        if (contact.domainName != domainName) {
            continue;
        }
        // The pin is compared as decimal text, so pin 12 matches "12" but not "012"; an absent pin
        // or name never matches.
        const bool byPin = contact.pin && QString::number(*contact.pin) == number;
        const bool byLogin = contact.name && *contact.name == number;
        if (byPin || byLogin) {
            CallDetails details;
            details.contact = contact;
            // When the number is both pin and name, pin wins.
            details.number = CallNumber{byPin ? CallNumberType::pin : CallNumberType::sip, number};
            return details;
        }
    }
    if (log) {
        log->debug(QStringLiteral("contactForCallProvider: Nothing found for ") + number +
                   QStringLiteral(", treating it as unknown contact"));
    }
    return CallDetails::unknown(number, domainName);
}

} // namespace talvano
