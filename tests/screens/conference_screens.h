#pragma once

#include "parlokit/models/conference_layout.h"
#include "screen_registry.h"

namespace screens {

// The call screen of the details pane as the main window's instance makes it, showing a video
// conference of three (the user and two colleagues) on the engine stand-in in `layout`: the
// stand-in's mixed frame with each participant's picture in its tile and the labels over them.
void conferenceLayoutScreen(ScreenContext& context, parlokit::ConferenceLayout layout);

} // namespace screens
