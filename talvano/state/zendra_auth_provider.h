#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "pbxrest/zendra_api/zendra_models.h"
#include "platform/json/ordered_json.h"
#include "platform/state/state.h"

#include <QCoroTask>

#include <optional>

namespace talvano {

QCoro::Task<std::optional<pbxrest::SuccessfulAuthResponse>> requestZendraAuth(platform::Ref& ref);

// The authentication-service token answer for operators whose domain has the
// operator card of type 2 and a message bus; none otherwise. Recomputed, and the
// token requested at most once, each time the domain settings are fetched.
inline const platform::FutureProvider<std::optional<pbxrest::SuccessfulAuthResponse>> zendraAuthProvider{
    "zendraAuthProvider", requestZendraAuth};

using ZendraAuthValue = platform::AsyncValue<std::optional<pbxrest::SuccessfulAuthResponse>>;

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::ZendraAuthValue);
PLATFORM_FUTURE_KIND_EXTERN(std::optional<pbxrest::SuccessfulAuthResponse>);
