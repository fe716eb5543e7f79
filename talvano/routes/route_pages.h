#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/router/router.h"
#include "platform/state/state.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace talvano {

// The pages the main window's routes show. Each screen's issue replaces its placeholder here.
std::unique_ptr<QWidget> loginPage(platform::ProviderContainer& container);
std::unique_ptr<QWidget> homePage(platform::ProviderContainer& container, platform::Router& router);
// `section`: "common", "audio", "codecs", "notifications", "about", or none for the menu.
std::unique_ptr<QWidget> settingsPage(platform::ProviderContainer& container, std::optional<QString> section);
std::unique_ptr<QWidget> detailsPage(platform::ProviderContainer& container);

} // namespace talvano
