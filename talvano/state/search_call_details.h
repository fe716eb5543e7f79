#pragma once

#include "platform/log/logger.h"
#include "talvano/models/call_details.h"

#include <QList>
#include <QString>

namespace talvano {

// The far end for a typed or received number: the first contact of the domain (in list order:
// personal, domain, domain users) whose extension or login is the number, else an unknown
// contact. Never fails.
CallDetails searchCallDetails(const QString& number, const QList<Contact>& contacts,
                              const QString& domainName, platform::Logger* log = nullptr);

} // namespace talvano
