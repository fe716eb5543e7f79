#pragma once

#include "platform/state/state.h"
#include "talvano/models/engine_instance.h"

#include <memory>

namespace talvano {

// The context of this application instance. The shell overrides it with the context
// it set up at start-up; without one (tests, tools) the instance acts as a main window
// that started signed out.
extern const platform::Provider<std::shared_ptr<EngineInstance>> engineInstanceProvider;

} // namespace talvano

PLATFORM_STATE_EXTERN(std::shared_ptr<talvano::EngineInstance>);
