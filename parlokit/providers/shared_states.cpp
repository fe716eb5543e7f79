// The container's code for this library's most used state types (see platform/state/shared_states.h).
#include "parlokit/providers/account_providers.h"
#include "parlokit/providers/call_providers.h"
#include "parlokit/providers/video_ref_notifier.h"

PLATFORM_STATE_INSTANTIATE(parlokit::AppCallState);
PLATFORM_STATE_INSTANTIATE(parlokit::Call);
PLATFORM_STATE_INSTANTIATE(parlokit::ConferenceState);
PLATFORM_STATE_INSTANTIATE(parlokit::AppConfState);
PLATFORM_STATE_INSTANTIATE(parlokit::SipAccount);
PLATFORM_STATE_INSTANTIATE(parlokit::AppVideoState);
