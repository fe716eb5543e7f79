#pragma once

#include <QString>

namespace talvano {

// A typed or stored number as a SIP address of the domain.
QString toSipUri(const QString& number, const QString& domainName);

// An address the engine reports as the text the screens show and look contacts up by.
QString toGuiUri(const QString& address);

} // namespace talvano
