/*
 * Builds the one list from which the renderer takes its work. An entry ties a name to the designs,
 * the window size and the function that fills the window, so nothing is drawn here: the list only
 * holds functions that the included screen headers declare. The renderer walks it in order, makes
 * a sized window for each design and language, and calls the entry's function with a context for
 * that window. The transfer screens bring their own entries, which are joined to the table when
 * the list is first asked for.
 */
#include "screen_registry.h"

#include "call_screens.h"
#include "call_view_screens.h"
#include "campaign_screens.h"
#include "chat_screens.h"
#include "component_screens.h"
#include "conference_screens.h"
#include "contact_screens.h"
#include "history_screens.h"
#include "home_screens.h"
#include "login_screens.h"
#include "settings_screens.h"
#include "shell_screens.h"
#include "transfer_screens.h"

namespace screens {

using talvano::Design;

// The list's order is the order of rendering. Names must differ, because the name, design and
// language make up the file name and a second entry with the same name and design would overwrite
// the first one's pictures. The renderer's name filter is a case-sensitive substring match, so a
// name also decides what is rendered together: "history" picks the six history_ screens but
// chat_history as well, while "call_view" picks the video view and the three conference layouts.
const std::vector<Screen>& allScreens() {
    // A lambda called on the spot fills the list, so it can be put together in steps and still end
    // up const. As a static local it is built once, on the first call, and lives until the program
    // ends, so references to it and to its entries stay valid between calls.
    static const std::vector<Screen> screens = [] {
        // The values follow the field order of Screen: name, designs, size, build. Each design is
        // rendered in two languages, so alert_error with two designs gives four pictures and
        // dial_pad with one gives two. The size is set on the window before build runs, so a
        // screen can rely on it while it lays itself out; settings_common, for one, gets a height
        // of 1500 where settings_menu gets 600.
        std::vector<Screen> all = {
            {QStringLiteral("loading_overlay"), {Design::korvel}, QSize(360, 550), loadingStatusScreen},
            {QStringLiteral("loading_error_toast"), {Design::korvel}, QSize(360, 550), loadingErrorScreen},
            {QStringLiteral("alert_error"),
             {Design::korvel, Design::velmor},
             QSize(800, 600),
             errorAlertScreen},
            {QStringLiteral("alert_info_no_buttons"),
             {Design::korvel, Design::velmor},
             QSize(800, 600),
             infoAlertWithoutButtonsScreen},
            {QStringLiteral("sign_in_empty"), {Design::korvel}, QSize(360, 550), signInEmptyScreen},
            {QStringLiteral("sign_in_error"), {Design::korvel}, QSize(360, 610), signInErrorScreen},
            {QStringLiteral("sign_in_captcha"), {Design::korvel}, QSize(360, 725), signInCaptchaScreen},
            {QStringLiteral("root_view_signed_out"),
             {Design::korvel},
             QSize(360, 550),
             rootViewSignedOutScreen},
            {QStringLiteral("dial_pad"), {Design::korvel}, QSize(425, 420), dialPadScreen},
            {QStringLiteral("active_calls"), {Design::korvel}, QSize(425, 560), activeCallsScreen},
            {QStringLiteral("call_incoming"), {Design::korvel}, QSize(700, 600), incomingCallScreen},
            {QStringLiteral("call_on_hold"), {Design::korvel}, QSize(700, 600), callOnHoldScreen},
            {QStringLiteral("call_dtmf_dialog"), {Design::korvel}, QSize(700, 600), dtmfDialogScreen},
            {QStringLiteral("call_transfer_dialog"), {Design::korvel}, QSize(700, 600), transferDialogScreen},
            {QStringLiteral("call_conference"), {Design::korvel}, QSize(700, 600), conferenceScreen},
            {QStringLiteral("home"), {Design::korvel}, QSize(425, 900), homeScreen},
            {QStringLiteral("campaign_init"), {Design::korvel}, QSize(425, 100), campaignInitScreen},
            {QStringLiteral("campaign_idle"), {Design::korvel}, QSize(425, 100), campaignIdleScreen},
            {QStringLiteral("campaign_calling"), {Design::korvel}, QSize(425, 100), campaignCallingScreen},
            {QStringLiteral("campaign_finished"), {Design::korvel}, QSize(425, 100), campaignFinishedScreen},
            {QStringLiteral("home_campaign"), {Design::korvel}, QSize(425, 600), homeCampaignScreen},
            {QStringLiteral("home_menu"), {Design::korvel}, QSize(425, 125), homeMenuScreen},
            {QStringLiteral("home_menu_operator"), {Design::korvel}, QSize(425, 125), homeMenuOperatorScreen},
            {QStringLiteral("home_operator_awaiting_card"),
             {Design::korvel},
             QSize(425, 900),
             homeOperatorAwaitingCardScreen},
            {QStringLiteral("home_operator_awaiting_operator"),
             {Design::korvel},
             QSize(425, 900),
             homeOperatorAwaitingOperatorScreen},
            {QStringLiteral("home_operator_away"), {Design::korvel}, QSize(425, 900), homeOperatorAwayScreen},
            {QStringLiteral("home_operator_break"),
             {Design::korvel},
             QSize(425, 900),
             homeOperatorBreakScreen},
            {QStringLiteral("home_operator_online"),
             {Design::korvel},
             QSize(425, 900),
             homeOperatorOnlineScreen},
            {QStringLiteral("contacts_users"), {Design::korvel}, QSize(425, 900), contactsUsersScreen},
            {QStringLiteral("contacts_domain"), {Design::korvel}, QSize(425, 900), contactsDomainScreen},
            {QStringLiteral("contacts_personal"), {Design::korvel}, QSize(425, 900), contactsPersonalScreen},
            {QStringLiteral("contacts_online"), {Design::korvel}, QSize(425, 900), contactsOnlineScreen},
            {QStringLiteral("contacts_favourites_empty"),
             {Design::korvel},
             QSize(425, 900),
             contactsFavouritesEmptyScreen},
            {QStringLiteral("contacts_loading"), {Design::korvel}, QSize(425, 900), contactsLoadingScreen},
            {QStringLiteral("contacts_error"), {Design::korvel}, QSize(425, 900), contactsErrorScreen},
            {QStringLiteral("contacts_searching"),
             {Design::korvel},
             QSize(425, 900),
             contactsSearchingScreen},
            {QStringLiteral("contacts_search_number"),
             {Design::korvel},
             QSize(425, 900),
             contactsSearchNumberScreen},
            {QStringLiteral("contacts_search_digits"),
             {Design::korvel},
             QSize(425, 900),
             contactsSearchDigitsScreen},
            {QStringLiteral("contacts_search_name"),
             {Design::korvel},
             QSize(425, 900),
             contactsSearchNameScreen},
            {QStringLiteral("contacts_search_online"),
             {Design::korvel},
             QSize(425, 900),
             contactsSearchOnlineScreen},
            {QStringLiteral("contacts_row_menu"), {Design::korvel}, QSize(425, 900), contactsRowMenuScreen},
            {QStringLiteral("call_view_video"), {Design::korvel}, QSize(480, 700), videoCallViewScreen},
            {QStringLiteral("call_view_conference_grid"),
             {Design::korvel},
             QSize(800, 600),
             [](ScreenContext& context) {
                 // conferenceLayoutScreen takes the layout as a second argument, which does not
                 // fit the one-argument build function. The lambda fixes the layout and captures
                 // nothing, so it can be called at any time after the table is built.
                 conferenceLayoutScreen(context, parlokit::ConferenceLayout::grid);
             }},
            {QStringLiteral("call_view_conference_one_big"),
             {Design::korvel},
             QSize(800, 600),
             [](ScreenContext& context) {
                 // Has the same window size as the grid entry, so the pictures of the layouts can
                 // be laid side by side.
                 conferenceLayoutScreen(context, parlokit::ConferenceLayout::oneBig);
             }},
            {QStringLiteral("call_view_conference_one_big_with_small"),
             {Design::korvel},
             QSize(800, 600),
             [](ScreenContext& context) {
                 // A new layout needs an entry of its own like this one; the table does not walk
                 // the values of ConferenceLayout.
                 conferenceLayoutScreen(context, parlokit::ConferenceLayout::oneBigWithSmall);
             }},
            {QStringLiteral("chat_empty"), {Design::korvel}, QSize(400, 600), chatEmptyScreen},
            {QStringLiteral("chat_history"), {Design::korvel}, QSize(400, 600), chatHistoryScreen},
            {QStringLiteral("chat_long_emoji"), {Design::korvel}, QSize(400, 700), chatLongAndEmojiScreen},
            {QStringLiteral("settings_menu"), {Design::korvel}, QSize(425, 600), settingsMenuScreen},
            {QStringLiteral("settings_common"), {Design::korvel}, QSize(425, 1500), settingsCommonScreen},
            {QStringLiteral("settings_audio"), {Design::korvel}, QSize(425, 700), settingsAudioScreen},
            {QStringLiteral("settings_codecs"), {Design::korvel}, QSize(425, 500), settingsCodecsScreen},
            {QStringLiteral("settings_notifications"),
             {Design::korvel},
             QSize(425, 400),
             settingsNotificationsScreen},
            {QStringLiteral("settings_about"), {Design::korvel}, QSize(425, 400), settingsAboutScreen},
            {QStringLiteral("history_all"), {Design::korvel}, QSize(425, 600), historyAllScreen},
            {QStringLiteral("history_incoming"), {Design::korvel}, QSize(425, 600), historyIncomingScreen},
            {QStringLiteral("history_outgoing"), {Design::korvel}, QSize(425, 600), historyOutgoingScreen},
            {QStringLiteral("history_missed"), {Design::korvel}, QSize(425, 600), historyMissedScreen},
            {QStringLiteral("history_empty"), {Design::korvel}, QSize(425, 600), historyEmptyScreen},
            {QStringLiteral("history_open_entry"), {Design::korvel}, QSize(425, 600), historyOpenEntryScreen},
        };
        // These go in after the table, so they are rendered last. Their names share the same space
        // as the ones above and must not repeat them.
        for (auto& screen : transferScreens()) {
            // Growing the list here does not disturb the loop, which runs over the other list.
            all.push_back(std::move(screen));
        }
        return all;
    }();
    // Returned by reference and const: callers share one list and cannot change it for each other.
    return screens;
}

} // namespace screens
