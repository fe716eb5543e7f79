#include "pbxrest/vats_api/user_settings.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_RECORD_FUNCTIONS(UserFuncgroup)
PBXREST_RECORD_FUNCTIONS(User)

} // namespace pbxrest
