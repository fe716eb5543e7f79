#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <optional>

namespace talvano {

// The tokens of the session, memory only.
struct TokenControl {
    // Bearer token of the PBX client.
    std::optional<QString> vatsApiToken;
    std::optional<QString> vatsApiRefreshToken;
    // Bearer token of the authentication-service client and the operator card.
    std::optional<QString> zendraToken;

    bool operator==(const TokenControl&) const = default;
    std::size_t hashCode() const {
        const auto one = [](const std::optional<QString>& v) { return v ? qHash(*v) + 1 : 0; };
        return qHashMulti(0, one(vatsApiToken), one(vatsApiRefreshToken), one(zendraToken));
    }
};

} // namespace talvano
