/*
 * Turns a session into the user record the screens read, and that record into log text or JSON and
 * back, with the JSON form driven by the field list in jsonFields.
 */
#include "talvano/state/app_user.h"

namespace talvano {

namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

AppUser AppUser::fromSession(const AuthorizationData& session) {
    // The values follow the declaration order of the fields. The three adjacent flags share one
    // type, so swapping them would still compile.
    return AppUser{false,
                   session.userName,
                   session.userDisplayName,
                   session.domainName,
                   session.userId,
                   session.userType,
                   session.isRoot,
                   session.isSupervisor,
                   session.isOperator};
}

QString AppUser::toString() const {
    // One arg call fills all places in a single pass, so a name containing "%2" is not expanded
    // again.
    return QStringLiteral("AppUser(anon: %1, userName: %2, userDisplayName: %3, domainName: %4, userId: %5, "
                          "userType: %6, isRoot: %7, isSupervisor: %8, isOperator: %9)")
        .arg(flag(anon), userName, userDisplayName, domainName, QString::number(userId),
             QString::number(userType), flag(isRoot), flag(isSupervisor), flag(isOperator));
}

platform::Json AppUser::toJson() const {
    return platform::toJson(*this);
}

AppUser AppUser::fromJson(const platform::Json& json) {
    return platform::fromJson<AppUser>(json);
}

} // namespace talvano
