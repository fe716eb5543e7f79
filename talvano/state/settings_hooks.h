#pragma once

#include "platform/state/state.h"

#include <QDir>
#include <QString>

#include <functional>

namespace talvano {

// What Settings needs from the app-wide state: restarting the away timer after
// "awaySecs" changes. The shell overrides awayTimerHookProvider with a function that
// calls AppStateNotifier::refreshTimerForAwayStatus; unset, the write only stores.
struct AwayTimerHook {
    std::function<void()> refreshTimerForAwayStatus;
};

// What Settings needs from the SIP engine binding: its home folder, the base of the
// folder defaults. The shell overrides engineHomePathProvider with a function that
// calls ConfigurationController::getHomePath; unset, the user's home folder stands in.
struct EngineHomePath {
    std::function<QString()> getHomePath;
};

inline const platform::Provider<AwayTimerHook> awayTimerHookProvider{
    "awayTimerHookProvider", [](platform::Ref&) { return AwayTimerHook{}; }};

inline const platform::Provider<EngineHomePath> engineHomePathProvider{
    "engineHomePathProvider", [](platform::Ref&) { return EngineHomePath{[] { return QDir::homePath(); }}; }};

} // namespace talvano
