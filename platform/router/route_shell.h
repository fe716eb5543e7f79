#pragma once

#include <QStackedWidget>
#include <QWidget>

namespace platform {

// The frame a route group's pages are shown in; the router puts the group's page
// stack into pageStack() and keeps the frame while navigation stays inside the group.
class RouteShell : public QWidget {
public:
    using QWidget::QWidget;
    virtual QStackedWidget& pageStack() = 0;
};

} // namespace platform
