#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/json.h"
#include "platform/json/ordered_json.h"
#include "talvano/models/authorization_data.h"

#include <QString>

#include <cstdint>

namespace talvano {

// The signed-in user as the screens see it.
struct AppUser {
    bool anon = true;
    QString userName = QStringLiteral("???");
    QString userDisplayName = QStringLiteral("???");
    QString domainName = QStringLiteral("???");
    std::int64_t userId = 0;
    std::int64_t userType = 0;
    bool isRoot = false;
    bool isSupervisor = false;
    bool isOperator = false;

    bool operator==(const AppUser&) const = default;

    // The signed-out placeholder.
    static AppUser signedOut() { return AppUser{}; }
    static AppUser fromSession(const AuthorizationData& session);

    // userName "@" domainName: the key of every per-account record.
    QString fullId() const { return userName + QStringLiteral("@") + domainName; }

    QString toString() const;
    platform::Json toJson() const;
    static AppUser fromJson(const platform::Json& json);

    static auto jsonFields() {
        namespace f = platform::field;
        using R = AppUser;
        return platform::record(
            "AppUser", f::required("anon", &R::anon), f::requiredText("userName", &R::userName),
            f::requiredText("userDisplayName", &R::userDisplayName),
            f::requiredText("domainName", &R::domainName), f::requiredInteger("userId", &R::userId),
            f::requiredInteger("userType", &R::userType), f::required("isRoot", &R::isRoot),
            f::required("isSupervisor", &R::isSupervisor), f::required("isOperator", &R::isOperator));
    }
};

} // namespace talvano
