#include "talvano/routes/route_pages.h"

#include "talvano/pages/placeholders/route_placeholder_page.h"

namespace talvano {

std::unique_ptr<QWidget> loginPage(platform::ProviderContainer&) {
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
