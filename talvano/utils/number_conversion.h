#pragma once

#include <QString>

#include <optional>

namespace talvano {

// A typed or stored number as a SIP address of the domain. An unpaired surrogate in the number
// is read as U+FFFD.
QString toSipUri(const QString& number, const QString& domainName);

// An address the engine reports as the text the screens show and look contacts up by.
QString toGuiUri(const QString& address);

// Whether a call or transfer target may go to the engine: no control character (CR, LF, NUL...)
// and no white space, which could start another header line of the SIP request.
bool isSafeCallTarget(const QString& target);

// toSipUri's address of a number for a call or transfer, or none when the address as a whole
// (the number and the domain appended to it) is not a safe call target.
std::optional<QString> callTargetUri(const QString& number, const QString& domainName);

} // namespace talvano
