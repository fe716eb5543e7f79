// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "home_screens.h"

#include "contact_screens.h"
#include "main_window_container.h"

#include "parlokit/providers/video_providers.h"
#include "platform/channels/plugin_registrar.h"
#include "platform/state/state.h"
#include "talvano/main/main_home_pane_slots.h"
#include "talvano/pages/app_bar/talvano_app_bar.h"
#include "talvano/pages/home/home.h"
#include "talvano/pages/home_slots/home_pane_slots.h"
#include "talvano/pages/menu/menu.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/authorization_data_provider.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/user_provider.h"
#include "talvano/state/webview/webview_providers.h"

#include <QObject>
#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

// The app-wide state as a screen shows it, without an engine behind it.
class ShownAppState : public talvano::AppStateNotifier {
public:
    // The state goes in during construction, so the first reader of the provider already finds the
    // screen's values and not the notifier's defaults.
    ShownAppState(platform::Ref& ref, talvano::AppState shown) : AppStateNotifier(ref) {
        setState(std::move(shown));
    }
};

// Callers fill this by position, so the field order matters: a field added in the middle shifts
// every later value. Fields left off at the end keep their defaults: Shown{false, "busy", true, 3,
// 0} gives do-not-disturb on, three missed calls, an empty queue, readyForCalls true and
// stateSeconds 0.
struct Shown {
    bool isOperator = false;
    QString presence = QStringLiteral("Online");
    bool doNotDisturb = false;
    int missedCalls = 0;
    int queue = 0;
    bool readyForCalls = true;
    int stateSeconds = 0;
};

// An embedded page's state as a screen shows it, without a browser behind it.
class ShownPage : public talvano::WebViewStateNotifier {
public:
    ShownPage(platform::Ref& ref, bool ready) : WebViewStateNotifier(ref) {
        talvano::WebviewState shown = state();
        shown.isReady = ready;
        setState(std::move(shown));
    }
};

// The channels the pages' controllers were made with, kept until their container goes.
class OperatorWindowHolder : public QObject {
public:
    explicit OperatorWindowHolder(QObject* parent) : QObject(parent) {}
    // The container must go before the registrar, since operatorHomeScreen puts the registrar's
    // address into it. The explicit reset keeps that order even if the two members are declared
    // the other way round.
    ~OperatorWindowHolder() override { container.reset(); }

    platform::PluginRegistrar registrar;
    std::unique_ptr<platform::ProviderContainer> container;
};

// A signed-in main window's container, without a sign-in: the session, the user settings
// and the presence are set as they would be after one.
std::unique_ptr<platform::ProviderContainer>
signedInContainer(ScreenContext& context, const Shown& shown,
                  std::vector<platform::Override> overrides = {}) {
    talvano::AppState state;
    state.appPresence = talvano::AppPresence{shown.presence, nullptr};
    state.readyForCalls = shown.readyForCalls;
    state.currentStateSecond = shown.stateSeconds;
    pbxrest::User settings;
    settings.pin = QStringLiteral("204");
    // The panes the main window puts there, with the badge counts of the screen.
    talvano::HomePaneSlots paneSlots = talvano::mainHomePaneSlots();
    // Plain copies for the two callbacks below: the container keeps them after this function
    // returns, when the caller's temporary Shown is gone.
    const int missed = shown.missedCalls;
    const int queue = shown.queue;
    // Reports the count once, at the moment of subscribing, and returns an empty subscription: the
    // badge has its number at once and gets no later change.
    paneSlots.missedCalls = [missed](platform::ProviderContainer&, std::function<void(int)> changed) {
        changed(missed);
        return platform::Subscription{};
    };
    paneSlots.operatorQueue = [queue](platform::ProviderContainer&, std::function<void(int)> changed) {
        changed(queue);
        return platform::Subscription{};
    };
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    overrides.push_back(
        talvano::userSettingsProvider.overrideWithValue(std::optional<pbxrest::User>(settings)));
    overrides.push_back(talvano::doNotDisturbProvider.overrideWithValue(shown.doNotDisturb));
    overrides.push_back(talvano::homePaneSlotsProvider.overrideWithValue(paneSlots));
    // The lambda holds its own copy of the state and hands a fresh copy to the notifier whenever
    // the provider is created.
    overrides.push_back(talvano::appStateControllerProvider.overrideWith(
        [state](platform::Ref& ref) { return std::make_unique<ShownAppState>(ref, state); }));
    // the contacts pane shows the users book, not a load that never ends
    overrides.push_back(demoUsersBook());
    // Overrides are given at construction, so the list must be complete by now;
    // mainWindowContainer already reads providers before it returns.
    auto container = mainWindowContainer(context, overrides);
    auto session = std::make_shared<talvano::AuthorizationData>();
    session->userName = QStringLiteral("maria.ivanova");
    session->userDisplayName = context.lang == QStringLiteral("ru") ? QStringLiteral("Мария Иванова")
                                                                    : QStringLiteral("Maria Ivanova");
    session->domainName = QStringLiteral("demo.talvano.test");
    session->isOperator = shown.isOperator;
    // Unlike the values above, the session is set on the provider's own notifier, which exists
    // only once the container does. It is in place before the caller makes any widget.
    container->notifier(talvano::authorizationDataProvider).setState(session);
    return container;
}

// Takes a window that has no layout yet, since Qt keeps only the first one a widget is given. Zero
// margins and spacing let the content reach the window's edges.
QVBoxLayout* fillWith(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void menuScreen(ScreenContext& context, const Shown& shown, bool history) {
    auto container = signedInContainer(context, shown);
    // One flag sets three states: with history the history tab is chosen, the dial pad is off and
    // the details panel is not hidden; without it the contacts tab comes with the dial pad and a
    // hidden panel. They are set before the widgets are made, so these start in their final state.
    container->notifier(talvano::menuKeyProvider)
        .setState(history ? talvano::MenuKey::history : talvano::MenuKey::contacts);
    container->notifier(talvano::dialpadVisibilityProvider).setState(!history);
    container->notifier(talvano::isDetailsPanelHidden).setState(!history);
    auto* layout = fillWith(context.window);
    layout->addWidget(new talvano::TalvanoAppBar(*container, {}));
    layout->addWidget(new talvano::Menu(*container));
    layout->addStretch(1);
    // The holder comes after the widgets because Qt deletes children in the order they were added:
    // the widgets go while the container they refer to still exists. Moving the pointer leaves the
    // container itself where it is.
    new WindowContainerHolder(std::move(container), context.window);
}

// The home screen of an operator while no campaign runs, the card page loaded or not.
void operatorHomeScreen(ScreenContext& context, const Shown& shown, bool cardReady) {
    // Has no parent yet: as the window's first child it would be deleted before the page and take
    // the container with it.
    auto* holder = new OperatorWindowHolder(nullptr);
    std::vector<platform::Override> overrides;
    overrides.push_back(parlokit::pluginRegistrarProvider.overrideWithValue(
        static_cast<const platform::PluginRegistrar*>(&holder->registrar)));
    overrides.push_back(
        talvano::webviewStateProvider(talvano::WebviewId{talvano::WebviewUrlType::operatorCard})
            .overrideWith(
                [cardReady](platform::Ref& ref) { return std::make_unique<ShownPage>(ref, cardReady); }));
    // The account page is not ready in any of the operator screens; only the card page varies.
    overrides.push_back(
        talvano::webviewStateProvider(talvano::WebviewId{talvano::WebviewUrlType::account})
            .overrideWith([](platform::Ref& ref) { return std::make_unique<ShownPage>(ref, false); }));
    holder->container = signedInContainer(context, shown, std::move(overrides));
    fillWith(context.window)->addWidget(new talvano::Home(*holder->container, {}));
    // After the page, so that the page goes first.
    holder->setParent(context.window);
}

} // namespace

void homeOperatorAwaitingCardScreen(ScreenContext& context) {
    operatorHomeScreen(context, Shown{true, QStringLiteral("busy"), false, 0, 0, false, 7}, false);
}

void homeOperatorAwaitingOperatorScreen(ScreenContext& context) {
    operatorHomeScreen(context, Shown{true, QStringLiteral("busy"), false, 0, 0, false, 42}, true);
}

// Ready for calls, then idle past the away time.
void homeOperatorAwayScreen(ScreenContext& context) {
    // Besides the seconds, readyForCalls is what sets this apart from the awaiting-operator
    // screen, which has the same presence and a loaded card.
    operatorHomeScreen(context, Shown{true, QStringLiteral("busy"), false, 0, 0, true, 12}, true);
}

void homeOperatorBreakScreen(ScreenContext& context) {
    operatorHomeScreen(context, Shown{true, QStringLiteral("op_break"), false, 0, 0, true, 75}, true);
}

void homeOperatorOnlineScreen(ScreenContext& context) {
    // 3599 seconds is 59 minutes 59 seconds, the last value below a full hour.
    operatorHomeScreen(context, Shown{true, QStringLiteral("Online"), false, 2, 0, true, 3599}, true);
}

void homeScreen(ScreenContext& context) {
    auto container = signedInContainer(context, Shown{});
    fillWith(context.window)->addWidget(new talvano::Home(*container, {}));
    new WindowContainerHolder(std::move(container), context.window);
}

void homeMenuScreen(ScreenContext& context) {
    menuScreen(context, Shown{false, QStringLiteral("busy"), true, 3, 0}, true);
}

void homeMenuOperatorScreen(ScreenContext& context) {
    menuScreen(context, Shown{true, QStringLiteral("op_break"), false, 0, 2}, false);
}

} // namespace screens
