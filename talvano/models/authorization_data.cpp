/*
 * Maps a session to and from JSON through the field table in jsonFields. A sign-in takes the same
 * path, with the payload of the access token as the JSON.
 */
#include "talvano/models/authorization_data.h"

#include "talvano/models/jwt_payload.h"

namespace talvano {

bool detail::PositiveIntegerFlag::decode(const platform::Json* value) const {
    // Absent and null read as false, as do 0 and negative numbers; 2 reads as true.
    if (value == nullptr || value->is_null()) {
        return false;
    }
    return platform::detail::decodeValue<std::int64_t>(*value) > 0;
}

AuthorizationData AuthorizationData::fromJson(const platform::Json& json) {
    return platform::fromJson<AuthorizationData>(json);
}

platform::Json AuthorizationData::toJson() const {
    return platform::toJson(*this);
}

AuthorizationData AuthorizationData::fromSignIn(const QString& token, const QString& refreshToken,
                                                const QString& password) {
    AuthorizationData session = fromJson(jwtPayload(token));
    // Set after the claims are decoded, so these values replace any tokens the payload itself
    // carries.
    session.password = password;
    session.token = token;
    session.refreshToken = refreshToken;
    return session;
}

} // namespace talvano
