#pragma once

#include "parlokit/bindings/app_client_controller.h"

namespace parlokit {
// The engine's client is one per process; the screens start and end it more than once.
struct AppClientControllerTestAccess {
    static void reset() { AppClientController::clientSlot().reset(); }
};
} // namespace parlokit

namespace screens {

// Ends the engine the call screens keep between renders, so a screen that starts an engine
// of its own can. The call screens start theirs again when next asked.
void endCallDemo();

} // namespace screens
