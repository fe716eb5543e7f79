#include "talvano/routes/route_pages.h"

#include "talvano/main_window/main_window_hooks.h"
#include "talvano/main_window/window_state_provider.h"
#include "talvano/pages/placeholders/route_placeholder_page.h"

namespace talvano {

std::unique_ptr<QWidget> loginPage(platform::ProviderContainer& container) {
    // The sign-in page makes the main window's state first, with its close handling.
    if (container.read(mainWindowControllerProvider)) {
        (void)container.read(windowStateProvider);
    }
    return std::make_unique<RoutePlaceholderPage>(QStringLiteral("Login"));
}

std::unique_ptr<QWidget> homePage(platform::ProviderContainer&) {
    return std::make_unique<RoutePlaceholderPage>(QStringLiteral("Home"));
}

std::unique_ptr<QWidget> settingsPage(platform::ProviderContainer&, std::optional<QString> section) {
    return std::make_unique<RoutePlaceholderPage>(section ? QStringLiteral("Settings: ") + *section
                                                          : QStringLiteral("Settings"));
}

std::unique_ptr<QWidget> detailsPage(platform::ProviderContainer&) {
    return std::make_unique<RoutePlaceholderPage>(QStringLiteral("Details"));
}

} // namespace talvano
