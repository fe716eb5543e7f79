#pragma once

// The authentication service's token request and its answer.

#include "platform/json/record_fields.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pbxrest {

// JSON body of POST "/auth/token": all seven keys are written, absent values as null. The keys mix
// camel case ("grantType") and snake case, as the service expects.
struct AuthRequest {
    std::optional<QString> grantType;
    std::optional<QString> clientId;
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> clientSecret;
    std::optional<QString> domain;
    std::optional<QString> refreshToken;

    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const AuthRequest&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = AuthRequest;
        return platform::record(
            "AuthRequest", f::optionalText("grantType", &R::grantType),
            f::optionalText("client_id", &R::clientId), f::optionalText("username", &R::username),
            f::optionalText("password", &R::password), f::optionalText("client_secret", &R::clientSecret),
            f::optionalText("domain", &R::domain), f::optionalText("refresh_token", &R::refreshToken));
    }
};

// The service's answer: read from snake-case keys, written under camel-case keys, so it does not
// read back its own toJson().
struct SuccessfulAuthResponse {
    QString accessToken;
    QString tokenType;
    std::int64_t expiresIn = 0;

    static SuccessfulAuthResponse fromJson(const platform::Json& json);
    static constexpr auto fromJsonFactory = &SuccessfulAuthResponse::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const SuccessfulAuthResponse&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = SuccessfulAuthResponse;
        return platform::record("SuccessfulAuthResponse",
                                f::text("accessToken", &R::accessToken).readFrom("access_token"),
                                f::text("tokenType", &R::tokenType).readFrom("token_type"),
                                f::integer("expiresIn", &R::expiresIn).readFrom("expires_in"));
    }
};

} // namespace pbxrest
