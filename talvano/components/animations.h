#pragma once

#include <chrono>

namespace talvano {

// The one switch for every animation of the views: when on, animations jump to their end
// and spinners stand still (tests, screenshots). Set it before the first view is made;
// the environment variable TALVANO_INSTANT_ANIMATIONS=1 turns it on as well.
void setInstantAnimations(bool instant);
bool instantAnimations();

// The duration to animate with: zero while animations are instant.
std::chrono::milliseconds animationDuration(std::chrono::milliseconds duration);

// Time between two frames of an animation that runs for long (spinners, blinks): 20 a second
// look smooth at these sizes and cost a fraction of ticking at the display's rate.
inline constexpr int longAnimationFrameIntervalMs = 50;

} // namespace talvano
