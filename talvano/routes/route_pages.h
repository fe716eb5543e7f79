#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/router/router.h"
#include "platform/state/state.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace platform {
class Router;
}

namespace talvano {

// The pages the main window's routes show. Each screen's issue replaces its placeholder here.
// `router`: where the page goes home once signed in; none shows the page alone.
std::unique_ptr<QWidget> loginPage(platform::ProviderContainer& container,
                                   platform::Router* router = nullptr);
std::unique_ptr<QWidget> homePage(platform::ProviderContainer& container, platform::Router& router);
// `section`: "common", "audio", "codecs", "notifications", "about", or none for the menu.
// Its back arrow goes up one level (from a section to the menu, from the menu home).
std::unique_ptr<QWidget> settingsPage(platform::ProviderContainer& container, platform::Router& router,
                                      std::optional<QString> section);
std::unique_ptr<QWidget> detailsPage(platform::ProviderContainer& container);

} // namespace talvano
