#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/enums.h"
#include "talvano/icons/x16x16.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/models/call_details.h"
#include "talvano/models/contact.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace talvano {

// The picture of an address-book number's kind.
SvgGenImage getAddressNumberIcon(pbxrest::NumberType numberType, const icons::x16x16& icons);

// The status line of a user state; every state without a text of its own reads "Offline".
QString getContactStatusText(pbxrest::UserState state, const TalvanoLocalizations& texts);

// How an address-book number kind is dialled; "other" and unknown kinds as plain SIP text.
CallNumberType callNumberTypeOf(pbxrest::NumberType numberType);

// The widest the display name may be, by the number of the contact's numbers.
int getMaxWidth(int numbers, bool subscriptionMode);

// The extension as it is dialled and copied: personal contacts are reached with a leading "*".
QString dialledExtension(const Contact& contact);

// What the row calls by default: a domain user's login, else the first number, else nothing.
std::optional<CallNumber> defaultCallTarget(const Contact& contact);

// The target of a tap on the display name: the login when there is one, else the default
// target (the first number); none when the contact has neither.
std::optional<CallNumber> displayNameCallTarget(const Contact& contact);

// A new e-mail to `address` with the subject: built part by part, so "?", "&" or "#" in the
// address stay part of the address and cannot add parameters or headers.
QUrl newEmailUrl(const QString& address, const QString& subject);

} // namespace talvano
