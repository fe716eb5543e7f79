#pragma once

// Sign-in to the PBX and token refresh: the two form bodies and the authentication answer.

#include "platform/json/record_fields.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace pbxrest {

// Form body of POST "/auth"; the form leaves absent values out.
struct AuthPost_RequestBody {
    std::optional<QString> username;
    std::optional<QString> password;
    std::optional<QString> domain;
    std::optional<QString> captcha;
    std::optional<QString> fingerprint;

    platform::Json toJson() const;
    std::size_t hashCode() const;
    // The JSON text of toJson() with the password and the captcha answer masked: this
    // text is for logs.
    QString toString() const;

    bool operator==(const AuthPost_RequestBody&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = AuthPost_RequestBody;
        return platform::record(
            "AuthPost$RequestBody", f::optionalText("username", &R::username),
            f::optionalText("password", &R::password), f::optionalText("domain", &R::domain),
            f::optionalText("captcha", &R::captcha), f::optionalText("fingerprint", &R::fingerprint));
    }
};

// Form body of POST "/auth/refresh_token".
struct RefreshTokenRequest {
    std::optional<QString> refreshToken;
    std::optional<QString> fingerprint;

    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const RefreshTokenRequest&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = RefreshTokenRequest;
        return platform::record("RefreshTokenRequest", f::optionalText("refresh_token", &R::refreshToken),
                                f::optionalText("fingerprint", &R::fingerprint));
    }
};

// Answer of sign-in, of the sign-in check and of the token refresh.
struct AuthData {
    std::optional<double> userId;
    bool isSupervisor = false;
    bool isRoot = false;
    std::optional<double> userType;
    bool readOnly = false;
    QString captchaImage;
    QString hash;
    QString node;
    QString token;
    QString refreshToken;

    static AuthData fromJson(const platform::Json& json);
    static constexpr auto fromJsonFactory = &AuthData::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const AuthData&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = AuthData;
        return platform::record(
            "AuthData", f::optionalReal("user_id", &R::userId), f::flag("is_supervisor", &R::isSupervisor),
            f::flag("is_root", &R::isRoot), f::optionalReal("user_type", &R::userType),
            f::flag("read_only", &R::readOnly), f::text("captcha_image", &R::captchaImage),
            f::text("hash", &R::hash), f::text("node", &R::node), f::text("token", &R::token),
            f::text("refresh_token", &R::refreshToken));
    }
};

} // namespace pbxrest
