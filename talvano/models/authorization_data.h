#pragma once

#include "platform/json/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace talvano {

namespace detail {

// An optional integer claim read as a flag (true when greater than 0), written as 1 or 0.
struct PositiveIntegerFlag {
    static constexpr bool reads = true;
    bool decode(const platform::Json* value) const;
    platform::Json encode(const bool& value) const { return value ? 1 : 0; }
};

} // namespace detail

// The signed-in session: the claims of the PBX access token plus the tokens. One
// record per session, shared by pointer; the changeable fields (tokens, proxy,
// password) are written in place without announcing a change of the session.
struct AuthorizationData {
    QString userName;
    QString userDisplayName;
    std::int64_t userId = 0;
    std::int64_t userType = 0;
    QString domainName;
    std::int64_t domainAccountId = 0;
    std::int64_t domainId = 0;
    bool isRoot = false;
    std::optional<QString> token;
    std::optional<QString> refreshToken;
    bool isReadOnly = false;
    bool isSupervisor = false;
    bool isOperator = false;
    // Memory only: never read from or written to JSON.
    std::optional<QString> password;
    std::optional<std::int64_t> tariffCategoryId;
    std::optional<QString> applicationProxy;

    // Checked reading: a missing required claim or a wrong JSON type throws
    // platform::JsonDecodeError naming "AuthorizationData" and the key.
    static AuthorizationData fromJson(const platform::Json& json);
    // Every key in order, absent values as null; never the password.
    platform::Json toJson() const;

    // The session of a successful sign-in: the claims of the access token (a JSON
    // Web Token), the typed password and both tokens of the answer. Throws
    // platform::JsonDecodeError for missing or mistyped claims and
    // std::invalid_argument for a token that is not a JSON Web Token.
    static AuthorizationData fromSignIn(const QString& token, const QString& refreshToken,
                                        const QString& password);

    static auto jsonFields() {
        namespace f = platform::field;
        using R = AuthorizationData;
        return platform::record(
            "AuthorizationData", f::requiredText("user_name", &R::userName),
            f::requiredText("user_display_name", &R::userDisplayName),
            f::requiredInteger("user_id", &R::userId), f::requiredInteger("user_type", &R::userType),
            f::requiredText("domain_name", &R::domainName),
            f::requiredInteger("domain_account_id", &R::domainAccountId),
            f::requiredInteger("domain_id", &R::domainId), f::required("is_root", &R::isRoot),
            f::optionalText("token", &R::token), f::optionalText("refresh_token", &R::refreshToken),
            f::flag("read_only", &R::isReadOnly),
            f::make("user_is_supervisor", &R::isSupervisor, detail::PositiveIntegerFlag{}),
            f::make("user_is_operator", &R::isOperator, detail::PositiveIntegerFlag{}),
            f::optional("tariff_category_id", &R::tariffCategoryId),
            f::optionalText("application_proxy", &R::applicationProxy));
    }
};

} // namespace talvano
