#pragma once

#include "platform/json/json_instances.h"
#include "platform/state/state.h"

namespace talvano {

// Handles one message of the personal-account page: a missed ACD call is called back,
// campaign messages start or drive the current campaign. Throws for a message it cannot
// read, before anything changes.
void dispatchWebviewMessage(platform::Ref& ref, const nlohmann::ordered_json& map);

} // namespace talvano
