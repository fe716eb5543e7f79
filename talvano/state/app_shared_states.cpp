// The container's code for this library's most used state types (see platform/state/shared_states.h).
// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/state/app_devices_notifier.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/app_state_services.h"
#include "talvano/state/buddy_storage_notifier.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/user_provider.h"

PLATFORM_STATE_INSTANTIATE(talvano::AppState);
PLATFORM_STATE_INSTANTIATE(talvano::AppUser);
PLATFORM_STATE_INSTANTIATE(platform::AsyncValue<std::optional<pbxrest::User>>);
PLATFORM_FUTURE_KIND_INSTANTIATE(std::optional<pbxrest::User>);
PLATFORM_STATE_INSTANTIATE(talvano::AppStateServices);
PLATFORM_STATE_INSTANTIATE(QList<talvano::Contact>);
PLATFORM_STATE_INSTANTIATE(talvano::CallDetails);
PLATFORM_STATE_INSTANTIATE(talvano::AppDevices);
PLATFORM_STATE_INSTANTIATE(std::set<QString>);
