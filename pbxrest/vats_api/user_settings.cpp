/*
 * Compiles the settings records' JSON functions, and User's special members and comparison.
 */
#include "pbxrest/vats_api/user_settings.h"

#include "pbxrest/vats_api/record_functions.h"

namespace pbxrest {

PBXREST_RECORD_FUNCTIONS(UserFuncgroup)
PBXREST_RECORD_FUNCTIONS(User)
PBXREST_VALUE_MEMBERS(User)
bool User::operator==(const User&) const = default;

} // namespace pbxrest
