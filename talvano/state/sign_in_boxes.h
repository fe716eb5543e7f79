#pragma once

#include "platform/state/state.h"
#include "platform/store/box.h"

namespace talvano {

// The encrypted box "auth_data" of saved sign-ins (SavedAuthData under integer keys). The
// shell overrides it with the box its store opened; none elsewhere.
inline const platform::Provider<platform::Box*> authDataBoxProvider{
    "authDataBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

// The box "user_subs": lists of SIP users to subscribe to after registration, under the
// user's full id + "_" + the subscription kind. The shell overrides it; none elsewhere.
inline const platform::Provider<platform::Box*> userSubsBoxProvider{
    "userSubsBoxProvider", [](platform::Ref&) -> platform::Box* { return nullptr; }};

} // namespace talvano
