#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "platform/state/state.h"
#include "talvano/l10n/talvano_localizations.h"
#include "talvano/styles/design.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace talvano {

// The panes of the home screen that the screens of other layers provide.
enum class HomePane { operatorControl, campaignPanel, searchNumber, contacts, history, activeCalls, dialer };

// The pane's name in the window's language.
QString homePaneName(HomePane pane, const TalvanoLocalizations& texts);

// Makes a pane as a child of `parent`; the parent owns it.
using HomePaneFactory = std::function<QWidget*(platform::ProviderContainer& container, QWidget* parent)>;

// Calls `changed` with the current count at once and again on every change, until the
// returned subscription goes.
using HomeCountWatch = std::function<platform::Subscription(platform::ProviderContainer& container,
                                                            std::function<void(int)> changed)>;

// What the home screen and its menu take from other layers. An unset pane shows the
// neutral stand-in with the pane's name; an unset action does nothing; an unset count is 0.
// The composition root fills them by overriding homePaneSlotsProvider:
//   homePaneSlotsProvider.overrideWith([](platform::Ref&) {
//       HomePaneSlots filled;
//       filled.dialer = [](platform::ProviderContainer& c, QWidget* parent) { return new Dialer(c, parent);
//       }; return filled;
//   });
struct HomePaneSlots {
    HomePaneFactory operatorControl;
    HomePaneFactory campaignPanel;
    HomePaneFactory searchNumber;
    HomePaneFactory contacts;
    HomePaneFactory history;
    HomePaneFactory activeCalls;
    HomePaneFactory dialer;

    // The menu's refresh: load the history tabs' first pages, or fetch the contact books again.
    std::function<void(platform::ProviderContainer&)> refreshHistory;
    std::function<void(platform::ProviderContainer&)> refreshContacts;
    // The operator's broker connection is made again from new domain settings: close what
    // is open (ignoring failures) and discard the client so that it is made anew.
    std::function<void(platform::ProviderContainer&)> rebuildOperatorBroker;
    // Keeps the operator's broker connection alive while the home screen is shown.
    std::function<platform::Subscription(platform::ProviderContainer&)> keepOperatorBroker;

    HomeCountWatch missedCalls;   // the history icon's badge
    HomeCountWatch operatorQueue; // the operator's queue count in the menu
    HomeCountWatch unreadChats;   // the home screen blinks while it is above 0

    const HomePaneFactory& factory(HomePane pane) const;
};

inline const platform::Provider<HomePaneSlots> homePaneSlotsProvider{
    "homePaneSlotsProvider", [](platform::Ref&) { return HomePaneSlots{}; }};

// The pane from its slot, or the neutral stand-in when the slot is unset or gives nothing.
QWidget* makeHomePane(platform::ProviderContainer& container, HomePane pane, QWidget* parent);

// Starts the count watch of a slot; an unset watch reports 0 once.
platform::Subscription watchHomeCount(platform::ProviderContainer& container, const HomeCountWatch& watch,
                                      std::function<void(int)> changed);

// The design whose colours the home screen draws in: the installed one, korvel before any.
Design homeDesign(platform::ProviderContainer& container);

} // namespace talvano

PLATFORM_STATE_EXTERN(talvano::HomePaneSlots);
