/*
 * Compiles the token request's writer and hash, and the answer's reader too.
 */
#include "pbxrest/zendra_api/zendra_models.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_REQUEST_FUNCTIONS(AuthRequest)
PBXREST_RECORD_FUNCTIONS(SuccessfulAuthResponse)

} // namespace pbxrest
