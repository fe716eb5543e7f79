/*
 * Compares accounts entry by entry and prints them for traces with some values masked.
 */
#include "parlokit/models/sip_account.h"

namespace parlokit {

bool SipAccount::operator==(const SipAccount& other) const {
    // With equal sizes and unique keys, looking up one map's entries in the other is enough; {a}
    // against {a, b} already ends here.
    if (state != other.state || details.size() != other.details.size())
        return false;
    for (const auto& [key, value] : details) {
        const auto it = other.details.find(key);
        if (it == other.details.end() || it->second != value)
            return false;
    }
    return true;
}

QString SipAccount::toString() const {
    QString text = QStringLiteral("SipAccount(state: ") + state + QStringLiteral(", details: {");
    bool first = true;
    for (const auto& [key, value] : details) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        // The match is on part of the key in any case, so "Account.PASSWORD" prints as
        // "Account.PASSWORD: ***", while other values print in full.
        const bool secret = key.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
                            key.contains(QLatin1String("secret"), Qt::CaseInsensitive);
        text += key + QStringLiteral(": ") + (secret ? QStringLiteral("***") : value);
    }
    return text + QStringLiteral("})");
}

} // namespace parlokit
