#pragma once

#include "parlokit/bindings/call_notifier.h"
#include "parlokit/bindings/configuration_notifier.h"
#include "parlokit/bindings/presence_notifier.h"
#include "parlokit/bindings/video_notifier.h"

#include "platform/parlo/parlo_abi.h"

namespace parlokit {

// Native proxies through which the engine holds an application listener: token,
// isolateId, the listener and one callback per slot, in slot order. The caller
// owns the proxy handle and gives it back with the release function.

parlo_CallNotifier* bindingsCallnotifierToFfi(CallNotifier& listener);
void bindingsCallnotifierReleaseFfiHandle(parlo_CallNotifier* proxy);

parlo_ConfigurationNotifier* bindingsConfigurationnotifierToFfi(ConfigurationNotifier& listener);
void bindingsConfigurationnotifierReleaseFfiHandle(parlo_ConfigurationNotifier* proxy);

parlo_PresenceNotifier* bindingsPresencenotifierToFfi(PresenceNotifier& listener);
void bindingsPresencenotifierReleaseFfiHandle(parlo_PresenceNotifier* proxy);

parlo_VideoNotifier* bindingsVideonotifierToFfi(VideoNotifier& listener);
void bindingsVideonotifierReleaseFfiHandle(parlo_VideoNotifier* proxy);

} // namespace parlokit
