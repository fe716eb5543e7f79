#pragma once

#include "platform/router/route_transition.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Router;

// Makes the page of a route each time the route is entered.
using PageBuilder = std::function<std::unique_ptr<QWidget>(Router&)>;

// One path of the table. A child's page is stacked over its parent's: entering a
// child shows the chain from the group's top route to it, the parents below.
struct Route {
    // Absolute ("/settings/common"); a child's path continues its parent's.
    QString path;
    std::optional<QString> name;
    PageBuilder page;
    RouteTransition transition;
    std::vector<Route> children;
};

} // namespace platform
