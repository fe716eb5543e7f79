#include "talvano/components/animations.h"

#include <QtGlobal>

#include <atomic>

namespace talvano {

namespace {
// Read-only configuration of the process once views exist; no other view state is global.
std::atomic<int> instantSetting{-1}; // -1: not set, take the environment

bool fromEnvironment() {
    return qEnvironmentVariableIntValue("TALVANO_INSTANT_ANIMATIONS") == 1;
}
} // namespace

void setInstantAnimations(bool instant) {
    instantSetting = instant ? 1 : 0;
}

bool instantAnimations() {
    const int set = instantSetting.load();
    return set < 0 ? fromEnvironment() : set == 1;
}

std::chrono::milliseconds animationDuration(std::chrono::milliseconds duration) {
    return instantAnimations() ? std::chrono::milliseconds(0) : duration;
}

} // namespace talvano
