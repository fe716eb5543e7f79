/*
 * Derives the hash, text and JSON object of a Domain from its three members.
 */
#include "talvano/models/domain.h"

#include <QHashFunctions>

namespace talvano {

std::size_t Domain::hashCode() const {
    // Covers the same members as the defaulted operator==, so equal domains hash alike.
    return qHashMulti(0, domainName, domainAccountId, domainId);
}

QString Domain::toString() const {
    return QStringLiteral("Domain(domainName: %1, domainAccountId: %2, domainId: %3)")
        .arg(domainName)
        .arg(domainAccountId)
        .arg(domainId);
}

platform::Json Domain::toJson() const {
    return platform::Json{
        {"domainName", domainName}, {"domainAccountId", domainAccountId}, {"domainId", domainId}};
}

} // namespace talvano
