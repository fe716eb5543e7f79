#pragma once

#include "talvano/state/app_presence.h"
#include "talvano/state/campaign.h"

#include <optional>

namespace talvano {

// The SIP engine's start state.
enum class ParloLoadStatus { stopped, active, error };

// The app-wide state every screen can watch.
struct AppState {
    bool stateCheckLock = false;
    bool readyForCalls = false;
    int currentStateSecond = 0;
    std::optional<AppPresence> appPresence;
    std::optional<Campaign> currentCampaign;
    ParloLoadStatus parloLoadStatus = ParloLoadStatus::stopped;
    bool appInitCompleted = false;

    bool operator==(const AppState&) const = default;
};

} // namespace talvano
