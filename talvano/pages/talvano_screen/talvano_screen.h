#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/router/route_shell.h"
#include "platform/state/state.h"

#include <QFrame>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <memory>

namespace talvano {

// The frame of every nested route of the main window: the left pane with the route's
// page and, while the details pane is shown, the details page filling the rest.
class TalvanoScreen : public platform::RouteShell {
public:
    static constexpr int leftPaneWidth = 425;

    using DetailsPageBuilder = std::function<std::unique_ptr<QWidget>()>;

    TalvanoScreen(platform::ProviderContainer& container, DetailsPageBuilder detailsPage,
                  QWidget* parent = nullptr);
    ~TalvanoScreen() override;

    QStackedWidget& pageStack() override { return _pages; }
    QWidget& leftPane() { return _left; }
    // The one-pixel line between the panes.
    QWidget& divider() { return _divider; }
    // Null while the details pane is hidden.
    QWidget* detailsPage() const { return _details.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDetails(bool shown);

    platform::ProviderContainer& _container;
    DetailsPageBuilder _detailsPage;
    QWidget _left;
    QStackedWidget _pages;
    QFrame _divider;
    QPointer<QWidget> _details;
    platform::Subscription _hidden;
};

} // namespace talvano
