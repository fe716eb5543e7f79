#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"
#include "talvano/models/authorization_data.h"
#include "talvano/state/engine_instance_provider.h"

#include <memory>

namespace talvano {

// The session: null while signed out. Starts with the session the instance was
// handed (none in the main window). Sign-in sets a new record, sign-out sets null;
// a token refresh changes the record's tokens in place and announces nothing.
inline const platform::StateProvider<std::shared_ptr<AuthorizationData>> authorizationDataProvider{
    "authorizationDataProvider", [](platform::Ref& ref) {
        const auto instance = ref.read(engineInstanceProvider);
        return instance ? instance->authData : std::shared_ptr<AuthorizationData>();
    }};

} // namespace talvano

PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::AuthorizationData>);
