/*
 * Makes the pages that the route table names, and ties each to the router where it has to
 * navigate. The pages are handed over as unique pointers, so the caller owns them. Those that get
 * the router or the container keep using them, so both must outlive the page.
 */
#include "talvano/routes/route_pages.h"

#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/pages/home/details_page.h"
#include "talvano/pages/home/home.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/login/login.h"
#include "talvano/pages/settings/settings_page.h"
#include "talvano/routes/get_routes.h"
#include "talvano/styles/palette.h"

#include "platform/router/router.h"

#include <QTimer>

namespace talvano {

std::unique_ptr<QWidget> loginPage(platform::ProviderContainer& container, platform::Router* router) {
    // The sign-in page makes the main window's state first, with its close handling.
    if (container.read(mainWindowControllerProvider)) {
        (void)container.read(windowStateProvider);
    }
    std::function<void()> goHome;
    // The router is also the timer's context object, so a pending jump home is dropped if the
    // router is destroyed first. Without a router the callback stays empty.
    if (router) {
        // Later, not inside the page's own handler: leaving replaces the page.
        goHome = [router] { QTimer::singleShot(0, router, [router] { router->navigate(routes::home); }); };
    }
    return std::make_unique<Login>(container, Login::Options{}, std::move(goHome));
}

std::unique_ptr<QWidget> homePage(platform::ProviderContainer& container, platform::Router& router) {
    // Home knows no router; it passes a path to this callback, which navigates at once.
    return std::make_unique<Home>(container, [&router](const QString& path) { router.navigate(path); });
}

std::unique_ptr<QWidget> settingsPage(platform::ProviderContainer& container, platform::Router& router,
                                      std::optional<QString> section) {
    return std::make_unique<settings_pages::Settings>(container, router, std::move(section));
}

std::unique_ptr<QWidget> detailsPage(platform::ProviderContainer& container) {
    return std::make_unique<DetailsPage>(container);
}

} // namespace talvano
