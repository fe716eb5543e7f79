#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/state/desktop_services.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvano {

// The desktop's own browser, file browser and folder picker.
DesktopServices systemDesktopServices();

// The contact screens' parts the subscriptions page embeds: the shared search field and
// the domain users' contact book in selection mode. Filled by the contact screens; while
// a part is unset the page leaves its place empty.
struct SubscriptionPageSlots {
    std::function<QWidget*(platform::ProviderContainer&, QWidget* parent)> searchNumber;
    std::function<QWidget*(platform::ProviderContainer&, QWidget* parent)> domainUsersSelection;
};

inline const platform::Provider<SubscriptionPageSlots> subscriptionPageSlotsProvider{
    "subscriptionPageSlotsProvider", [](platform::Ref&) { return SubscriptionPageSlots{}; }};

} // namespace talvano
