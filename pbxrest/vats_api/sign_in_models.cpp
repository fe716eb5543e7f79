/*
 * Compiles the JSON functions of the sign-in records and the masked log text of the sign-in form.
 */
#include "pbxrest/vats_api/sign_in_models.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_REQUEST_FUNCTIONS(AuthPost_RequestBody)
PBXREST_REQUEST_FUNCTIONS(RefreshTokenRequest)
PBXREST_RECORD_FUNCTIONS(AuthData)

QString AuthPost_RequestBody::toString() const {
    // The masks go into this local JSON, so the request itself keeps its real values.
    platform::Json json = toJson();
    // Only a present value is masked, even an empty one. The key must match the one in
    // jsonFields(), or the real entry would stay.
    if (password)
        json["password"] = "***";
    if (captcha)
        json["captcha"] = "***";
    return platform::dumpJsonText(json);
}

} // namespace pbxrest
