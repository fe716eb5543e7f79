/*
 * Finds the widget for each home screen pane and supplies defaults where nothing has been plugged
 * in. makeHomePane reads the slots, picks the pane's factory and falls back to a NeutralPane, so
 * its callers always get a widget. homeDesign and watchHomeCount likewise give a usable design and
 * a first count without an installed design or a watch.
 */
#include "talvano/pages/home_slots/home_pane_slots.h"

#include "talvano/pages/home_slots/neutral_pane.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/localizations_provider.h"

namespace talvano {

QString homePaneName(HomePane pane, const TalvanoLocalizations& texts) {
    switch (pane) {
    case HomePane::operatorControl:
        return texts.homePaneOperatorControl();
    case HomePane::campaignPanel:
        return texts.homePaneCampaign();
    case HomePane::searchNumber:
        return texts.numberSearch();
    case HomePane::contacts:
        return texts.menuAddressBook();
    case HomePane::history:
        return texts.menuHistory();
    case HomePane::activeCalls:
        return texts.homePaneActiveCalls();
    case HomePane::dialer:
        return texts.homePaneDialer();
    }
    // Reached only by a value outside the enumeration.
    return {};
}

const HomePaneFactory& HomePaneSlots::factory(HomePane pane) const {
    switch (pane) {
    case HomePane::operatorControl:
        return operatorControl;
    case HomePane::campaignPanel:
        return campaignPanel;
    case HomePane::searchNumber:
        return searchNumber;
    case HomePane::contacts:
        return contacts;
    case HomePane::history:
        return history;
    case HomePane::activeCalls:
        return activeCalls;
    case HomePane::dialer:
        // The dialer shares the final return, which gives every path a reference to a member.
        break;
    }
    return dialer;
}

QWidget* makeHomePane(platform::ProviderContainer& container, HomePane pane, QWidget* parent) {
    // This copy must outlive the call below, since make refers to a factory inside it.
    const HomePaneSlots paneSlots = container.read(homePaneSlotsProvider);
    if (const auto& make = paneSlots.factory(pane)) {
        // A factory may return null, which leads to the neutral pane too.
        if (QWidget* widget = make(container, parent)) {
            return widget;
        }
    }
    return new NeutralPane(pane, container.read(localizationsProvider), homeDesign(container), parent);
}

Design homeDesign(platform::ProviderContainer& container) {
    const auto design = container.read(designStorageProvider);
    return design && design->isInstalled() ? design->colors().design() : Design::korvel;
}

platform::Subscription watchHomeCount(platform::ProviderContainer& container, const HomeCountWatch& watch,
                                      std::function<void(int)> changed) {
    if (watch) {
        return watch(container, std::move(changed));
    }
    // Runs before the function returns, so the callback must not rely on the caller already
    // holding the subscription.
    changed(0);
    return {};
}

} // namespace talvano

// The home screen slots' state code, once for every user (see platform/state/shared_states.h).
PLATFORM_STATE_INSTANTIATE(talvano::HomePaneSlots);
