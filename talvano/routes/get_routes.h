#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/router/route_group.h"
#include "platform/state/state.h"

#include <QString>

#include <chrono>
#include <vector>

namespace talvano {

namespace routes {
inline const QString login = QStringLiteral("/login");
inline const QString home = QStringLiteral("/");
inline const QString settings = QStringLiteral("/settings");
// Where the router starts.
inline const QString initial = login;
} // namespace routes

// The settings route's enter and leave time.
inline constexpr std::chrono::milliseconds settingsTransitionDuration{350};

// The main window's routes in two guarded groups: the sign-in page, which is not entered
// while a session exists; and home with the settings stacked over it in TalvanoScreen,
// which without a session redirect to the sign-in page. The container must outlive the router.
std::vector<platform::RouteGroup> getRoutes(platform::ProviderContainer& container);

// Whether the session holder has a session.
bool sessionExists(platform::ProviderContainer& container);

} // namespace talvano
