// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "campaign_screens.h"

#include "contact_screens.h"
#include "main_window_container.h"

#include "talvano/main/main_home_pane_slots.h"
#include "talvano/pages/campaign/campaign_panel.h"
#include "talvano/pages/home/home.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/campaign/campaign_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/user_provider.h"

#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

// The app-wide state as a screen shows it, without an engine behind it.
class CampaignAppState : public talvano::AppStateNotifier {
public:
    // Puts the given state in place at construction, so whoever reads the provider first already
    // sees it.
    CampaignAppState(platform::Ref& ref, talvano::AppState shown) : AppStateNotifier(ref) {
        setState(std::move(shown));
    }
};

// A campaign in the state the screen shows, without its steps behind it.
class ShownCampaign : public talvano::CampaignNotifier {
public:
    // The base class reads the campaign out of the state before the body moves that state away.
    ShownCampaign(platform::Ref& ref, talvano::CampaignState shown)
        : CampaignNotifier(ref, shown.campaign()) {
        setState(std::move(shown));
    }
};

// The id is 12 in every screen and just the name follows the language: Russian for "ru", English
// for anything else.
talvano::Campaign shownCampaign(const ScreenContext& context) {
    return {12, context.lang == QStringLiteral("ru") ? QStringLiteral("Весенние продления договоров")
                                                     : QStringLiteral("Spring contract renewals")};
}

// Builds the main window's container with fixed answers in place of live data, then signs in an
// operator. The caller owns the result and has to keep it as long as the widgets made from it.
std::unique_ptr<platform::ProviderContainer> campaignContainer(ScreenContext& context,
                                                               const talvano::CampaignState& shown) {
    talvano::AppState state;
    state.appPresence = talvano::AppPresence{QStringLiteral("op_outbound"), nullptr};
    state.readyForCalls = true;
    // The same campaign is the key of the notifier override below and the one given to the panel.
    // If they differed, the panel would read a campaign that was not overridden.
    state.currentCampaign = shown.campaign();
    pbxrest::User settings;
    settings.pin = QStringLiteral("204");
    std::vector<platform::Override> overrides;
    // The provider's value is an optional, so the language is wrapped to match its type exactly.
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(
        talvano::userSettingsProvider.overrideWithValue(std::optional<pbxrest::User>(settings)));
    overrides.push_back(talvano::homePaneSlotsProvider.overrideWithValue(talvano::mainHomePaneSlots()));
    overrides.push_back(demoUsersBook());
    // The state is captured by copy, because the factory runs when the provider is first read,
    // which may be after this function has returned. Each run makes its notifier from a fresh
    // copy.
    overrides.push_back(talvano::appStateControllerProvider.overrideWith(
        [state](platform::Ref& ref) { return std::make_unique<CampaignAppState>(ref, state); }));
    // Replaces the notifier of this one campaign, not of the whole family. The capture copies the
    // state behind the reference, so it does not depend on the caller's object.
    overrides.push_back(talvano::campaignProvider(shown.campaign()).overrideWith([shown](platform::Ref& ref) {
        return std::make_unique<ShownCampaign>(ref, shown);
    }));
    auto container = mainWindowContainer(context, overrides);
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("maria.ivanova");
    session->userDisplayName = context.lang == QStringLiteral("ru") ? QStringLiteral("Мария Иванова")
                                                                    : QStringLiteral("Maria Ivanova");
    session->domainName = QStringLiteral("demo.talvano.test");
    session->isOperator = true;
    // Set through the notifier once the container exists, rather than as an override, so the
    // session can still change like a real one.
    container->notifier(talvano::authorizationDataProvider).setState(session);
    return container;
}

// Shared by the four campaign states, which differ just in the state they pass.
void panelScreen(ScreenContext& context, const talvano::CampaignState& shown) {
    auto container = campaignContainer(context, shown);
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new talvano::CampaignPanel(*container, shown.campaign()));
    // Moving the pointer leaves the container at its address, so the panel's reference stays good.
    // The holder is made after the panel because Qt deletes children in the order they were added:
    // the panel goes first, then the container it uses.
    new WindowContainerHolder(std::move(container), context.window);
}

// Used by the calling state alone; the other states are made from the campaign without a client.
talvano::CampaignClientCall shownClient(const ScreenContext& context) {
    return {77,
            context.lang == QStringLiteral("ru") ? QStringLiteral("Ирина Соколова")
                                                 : QStringLiteral("Irene Walker"),
            QString()};
}

} // namespace

void campaignInitScreen(ScreenContext& context) {
    panelScreen(context, talvano::CampaignState::init(shownCampaign(context)));
}

void campaignIdleScreen(ScreenContext& context) {
    panelScreen(context, talvano::CampaignState::idle(shownCampaign(context)));
}

void campaignCallingScreen(ScreenContext& context) {
    panelScreen(context, talvano::CampaignState::calling(shownCampaign(context), shownClient(context)));
}

void campaignFinishedScreen(ScreenContext& context) {
    panelScreen(context, talvano::CampaignState::finished(shownCampaign(context)));
}

// Shows the whole home screen instead of the bare panel. Home is not told the campaign: it can
// find it through the current campaign in the app state, which campaignContainer() sets.
void homeCampaignScreen(ScreenContext& context) {
    const auto shown = talvano::CampaignState::idle(shownCampaign(context));
    auto container = campaignContainer(context, shown);
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new talvano::Home(*container, {}));
    // As in panelScreen(), made after the page so that the page is deleted before its container.
    new WindowContainerHolder(std::move(container), context.window);
}

} // namespace screens
