#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "pbxrest/vats_api/contact_book.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"

#include <vector>

namespace talvano {

// The three books as the PBX delivers them. Empty at once without a session; with one,
// requested 1 s after it was set (or after an invalidation). A failed request is the value's error.
extern const platform::FutureProvider<std::vector<pbxrest::AddressGroup>> personalContactGroupsProvider;
extern const platform::FutureProvider<std::vector<pbxrest::AddressGroup>> domainContactGroupsProvider;
extern const platform::FutureProvider<std::vector<pbxrest::ContactUsersGroup>>
    domainUserContactGroupsProvider;

} // namespace talvano
