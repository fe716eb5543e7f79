#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "pbxrest/vats_api/user_settings.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/state/app_user.h"
#include "talvano/state/authorization_data_provider.h"

#include <optional>

namespace talvano {

// The signed-in user, recomputed on every session change; the placeholder while signed out.
inline const platform::Provider<AppUser> userProvider{
    "userProvider", [](platform::Ref& ref) {
        const auto session = ref.watch(authorizationDataProvider);
        return session ? AppUser::fromSession(*session) : AppUser::signedOut();
    }};

QCoro::Task<std::optional<pbxrest::User>> loadUserSettings(platform::Ref& ref);

// The PBX user-settings record of the signed-in user; none while signed out.
inline const platform::FutureProvider<std::optional<pbxrest::User>> userSettingsProvider{
    "userSettingsProvider", loadUserSettings};

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::AppUser);
PLATFORM_STATE_EXTERN(platform::AsyncValue<std::optional<pbxrest::User>>);
PLATFORM_FUTURE_KIND_EXTERN(std::optional<pbxrest::User>);
