#pragma once

#include "platform/router/route.h"
#include "platform/router/route_guard.h"
#include "platform/router/route_shell.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

using ShellBuilder = std::function<std::unique_ptr<RouteShell>(Router&)>;

// Routes that share a guard and, optionally, a frame around their pages.
struct RouteGroup {
    RouteGuard guard;   // none: every navigation proceeds
    ShellBuilder shell; // none: the pages fill the router's view
    std::vector<Route> routes;
};

} // namespace platform
