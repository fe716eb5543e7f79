/*
 * Fills a table of functions through which the home screen creates panes, refreshes lists and
 * follows counters without naming the concrete widgets and providers. Pane entries build a widget
 * for the given parent, refresh entries reset or invalidate provider state, and counter entries
 * return a subscription that reports the current number at once and then its changes. The provider
 * container arrives with the call, so the table itself holds no state and can be copied freely.
 */
#include "talvano/main/main_home_pane_slots.h"

#include "talvano/pages/active_calls/active_calls_expansion_panel.h"
#include "talvano/pages/campaign/campaign_panel.h"
#include "talvano/pages/contacts/contact_tabs.h"
#include "talvano/pages/contacts/search_number.h"
#include "talvano/pages/dialer/dialer.h"
#include "talvano/pages/history/history.h"
#include "talvano/pages/operator_control/operator_control.h"
#include "talvano/state/amqp_providers.h"
#include "talvano/state/app_state_notifier.h"
#include "talvano/state/chats_notifier.h"
#include "talvano/state/contact_sources.h"
#include "talvano/state/history_controller.h"
#include "talvano/state/missing_calls_notifier.h"
#include "talvano/state/operator_queue_provider.h"

namespace talvano {

HomePaneSlots mainHomePaneSlots() {
    HomePaneSlots panes;
    panes.dialer = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new Dialer(c, parent);
    };
    panes.searchNumber = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new SearchNumber(c, parent);
    };
    panes.contacts = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new Contacts(c, parent);
    };
    panes.activeCalls = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new ActiveCallsExpansionPanel(c, parent);
    };
    // The home screen asks for it only while a campaign is current.
    panes.campaignPanel = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        // The campaign is read when the slot is called, not when the table is built. With no
        // current campaign the result is null, so a caller has to be ready for that.
        const auto campaign = c.read(appStateControllerProvider).currentCampaign;
        return campaign ? new CampaignPanel(c, *campaign, parent) : nullptr;
    };
    panes.history = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new History(c, parent);
    };
    panes.operatorControl = [](platform::ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new OperatorControl(c, parent);
    };
    // The callback is copied into the listener because the parameter ends with this call while the
    // subscription lives on. The listener drops the previous count and passes on the new one.
    panes.operatorQueue = [](platform::ProviderContainer& c, std::function<void(int)> changed) {
        return c.listen(operatorQueueProvider, [changed](int, int count) { changed(count); },
                        {.fireImmediately = true});
    };
    // Every tab starts again from its first page once it is on screen.
    panes.refreshHistory = [](platform::ProviderContainer& c) { resetHistoryPaging(c, false); };
    // The watch provider is read for its effect alone, before the listener is attached; its value
    // is discarded.
    panes.missedCalls = [](platform::ProviderContainer& c, std::function<void(int)> changed) {
        (void)c.read(missedCallWatchProvider);
        return c.listen(missingCallsProvider, [changed](int, int count) { changed(count); },
                        {.fireImmediately = true});
    };
    // The three contact books are fetched again; the lists follow them.
    panes.refreshContacts = [](platform::ProviderContainer& c) {
        c.invalidate(domainUserContactGroupsProvider);
        c.invalidate(personalContactGroupsProvider);
        c.invalidate(domainContactGroupsProvider);
    };
    // The selector reduces the chat state to its unread total, and that number is what the
    // listener receives: going from 2 to 3 unread messages calls changed(3). The 64-bit total is
    // narrowed to the int that the slot's callback takes.
    panes.unreadChats = [](platform::ProviderContainer& c, std::function<void(int)> changed) {
        return c.listen(
            chatsProvider, [](const ChatStorageState& chats) { return chats.unreadMessagesCount(); },
            [changed](std::int64_t, std::int64_t count) { changed(static_cast<int>(count)); },
            {.fireImmediately = true});
    };
    panes.rebuildOperatorBroker = rebuildOperatorBroker;
    panes.keepOperatorBroker = keepOperatorBroker;
    return panes;
}

} // namespace talvano
