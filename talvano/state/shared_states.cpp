// The container's code for this library's most used state types (see platform/state/shared_states.h).
// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "talvano/state/api.h"
#include "talvano/state/api_providers.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/domain_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/token_notifier.h"
#include "talvano/state/zendra_auth_provider.h"

namespace talvano {
// Only shared pointers to this class appear below. A std::shared_ptr can be copied and released
// without seeing the full type, so the name alone is enough here.
class TalvanoLocalizations;
}

PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::EngineInstance>);
PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::AuthorizationData>);
PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::Settings>);
PLATFORM_STATE_INSTANTIATE(talvano::Domain);
PLATFORM_STATE_INSTANTIATE(talvano::DomainSettingsValue);
PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::Api>);
PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::TalvanoLocalizations>);
PLATFORM_STATE_INSTANTIATE(talvano::MenuKey);
PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::IconStorage>);
PLATFORM_STATE_INSTANTIATE(std::shared_ptr<talvano::DesignStorage>);
PLATFORM_STATE_INSTANTIATE(talvano::ZendraAuthValue);
// TokenControl is also named by PLATFORM_STATE_EXTERN in token_notifier.h, so the two lines belong
// together and must spell the same type.
PLATFORM_STATE_INSTANTIATE(talvano::TokenControl);
// The future kinds take the bare result type, not the AsyncValue around it, in the same way as
// user_provider.h names std::optional<pbxrest::User> in its own FUTURE_KIND line.
PLATFORM_FUTURE_KIND_INSTANTIATE(std::optional<pbxrest::DomainSettings>);
PLATFORM_FUTURE_KIND_INSTANTIATE(std::optional<pbxrest::SuccessfulAuthResponse>);
