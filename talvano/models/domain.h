#pragma once

#include "platform/json/json.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace talvano {

// The signed-in domain.
struct Domain {
    QString domainName;
    std::int64_t domainAccountId = 0;
    std::int64_t domainId = 0;

    // The value while nobody is signed in.
    static Domain signedOut() { return Domain{QStringLiteral("???"), 0, 0}; }

    bool operator==(const Domain&) const = default;
    std::size_t hashCode() const;
    // "Domain(domainName: …, domainAccountId: …, domainId: …)".
    QString toString() const;
    platform::Json toJson() const;
};

} // namespace talvano
