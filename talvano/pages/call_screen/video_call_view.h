#pragma once

#include "talvano/pages/call_screen/call_view_slot.h"

namespace talvano {

// The call view with the far ends' video and the own camera, for the call screen's slot.
// Falls back to the view without video for an id the engine no longer knows.
QWidget* videoCallView(platform::ProviderContainer& container, const CallViewRoles& roles, QWidget* parent);

} // namespace talvano
