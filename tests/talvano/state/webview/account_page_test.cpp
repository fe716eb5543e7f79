/*
 * Runs the account page against a scripted browser host and checks which browser commands and
 * state changes follow from sign-in, page messages, browser events and sign-out. The fixture class
 * answers the first creation with browser 2, so events are pushed to that number and commands are
 * read back from it. A test first opens the page, then pushes one event at a time and waits for
 * the command count to grow, because the notifier sends the next command only after the browser
 * has reported the step before. Where nothing should follow, the test lets the event loop run and
 * compares the count again.
 */
#include "webview_pages_fixture.h"

#include "talvano/state/app_state_notifier.h"
#include "talvano/state/call_details_providers.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"
#include "talvano/state/webview/web_view_account_state_notifier.h"

#include <iterator>

namespace webviewtest {
namespace {

class AccountPageTest : public WebviewPagesTest {
protected:
    void SetUp() override {
        WebviewPagesTest::SetUp();
        // Browser 2 keeps the account page's events and commands apart from browser 1, the
        // fixture's default. Every push, navigated and commands call in these tests has to name
        // it.
        host.creationAnswers.push_back(platform::MethodOutcome::success(2));
    }
    talvano::WebViewAccountStateNotifier& account() {
        // Asking for the notifier also creates it on first use, which is why openAccount calls
        // this and drops the result. The reference cast throws if the provider made another kind
        // of notifier for this id.
        return dynamic_cast<talvano::WebViewAccountStateNotifier&>(
            container->notifier(talvano::webviewStateProvider, accountId()));
    }
    talvano::WebviewState accountState() {
        return container->read(talvano::webviewStateProvider, accountId());
    }
    QString accountUrl() { return container->read(talvano::settingsProvider)->accountUrl(); }

    // Signed in, the account page made and its browser ready.
    void openAccount() {
        signIn();
        (void)account();
        // The creation request has to be recorded first, since ready() pushes events to browser 2
        // and then waits for the controller.
        ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
        ready(account(), 2);
    }
};

TEST_F(AccountPageTest, TheAccountPageOpensTheAccountAddressWithThePbxToken) {
    openAccount();
    const auto& created = host.creations.front();
    EXPECT_FALSE(created.at("isHTML").get<bool>());
    // Without this check, the comparisons below would also pass if both addresses were empty.
    EXPECT_FALSE(accountUrl().isEmpty());
    EXPECT_EQ(text(created, "startUrl"), accountUrl());
    EXPECT_EQ(account().url(), accountUrl());
    EXPECT_EQ(text(created, "token"), vatsToken);
    // The account page gets its token in the "token" field and leaves "accessToken" empty; a
    // kind-2 card does the reverse.
    EXPECT_EQ(text(created, "accessToken"), QString());
    EXPECT_EQ(accountState().webviewStatus, webpane::CefWebviewStatus::ready);
    push(2, "titleChanged", "Account\nof 100");
    ASSERT_TRUE(until([&] { return accountState().currentTitle.has_value(); }));
    EXPECT_EQ(*accountState().currentTitle, QStringLiteral("Account\nof 100"));
}

TEST_F(AccountPageTest, PageMessagesThatFailOrThatTheDispatcherIgnoresStartNoCampaignAndPlaceNoCall) {
    openAccount();
    // Remembers where the log stood once the page was open, so the failure count leaves out lines
    // written while opening it.
    const auto logged = fixture.log.all.size();
    const auto failures = [&] {
        return fixture.log.all.mid(static_cast<qsizetype>(logged))
            .filter(QStringLiteral("listener of webMessage failed"))
            .size();
    };
    // The last two have a known type but a field of the wrong JSON type: id is the text "7" where
    // a number is needed, and to is the number 101 where a text is needed.
    const char* const failing[] = {
        R"({"contentType":"no such message"})",
        "not json at all",
        R"({"type":"campaign_begin","message":{"id":"7","name":"Spring"}})",
        R"({"type":"missed_call","message":{"to":101}})",
    };
    for (const char* text : failing) {
        push(2, "webMessage", text);
    }
    // Well-formed, but no campaign runs and the address shows nothing to call.
    push(2, "webMessage", R"({"type":"campaign_end","message":{"id":7}})");
    push(2, "webMessage", R"({"type":"missed_call","message":{"to":""}})");
    ASSERT_TRUE(until([&] { return failures() == static_cast<qsizetype>(std::size(failing)); }))
        << failures() << " of " << std::size(failing);
    // The wait ends at the fourth failure. Running the loop a little longer shows that the two
    // well-formed messages do not add a fifth.
    settle();
    EXPECT_EQ(failures(), static_cast<qsizetype>(std::size(failing)));
    EXPECT_FALSE(container->read(talvano::appStateControllerProvider).currentCampaign);
    EXPECT_TRUE(container->read(talvano::lastCallDetailsProvider).empty());
    EXPECT_TRUE(
        fixture.log.all.mid(static_cast<qsizetype>(logged)).filter(QStringLiteral("placeCall")).isEmpty())
        << "no call was tried";
    EXPECT_TRUE(commands(2).isEmpty()) << "the page gets no answer";

    // The page's later messages reach the dispatcher as before.
    push(2, "webMessage", R"({"type":"campaign_begin","message":{"id":7,"name":"Spring"}})");
    // This is the third failing message with id as a number, so its success shows that the earlier
    // exceptions did not end the subscription.
    ASSERT_TRUE(until(
        [&] { return container->read(talvano::appStateControllerProvider).currentCampaign.has_value(); }));
    EXPECT_EQ(container->read(talvano::appStateControllerProvider).currentCampaign->id, 7);
}

TEST_F(AccountPageTest, ARenewedPageTokenClearsTheAccountPageAndLoadsItAgain) {
    openAccount();
    push(2, "browserEvent", 2);
    // Event 2 brings the three clearing commands and nothing more; the blank page has to wait for
    // the browser's event 1.
    ASSERT_TRUE(until([&] { return commands(2).size() == 3; }));
    EXPECT_EQ(commands(2), clearing());
    push(2, "browserEvent", 1);
    ASSERT_TRUE(until([&] { return commands(2).size() == 4; }));
    navigated(2);
    ASSERT_TRUE(until([&] { return commands(2).size() == 5; }));
    // Skips the three clearing commands. The blank page is loaded as the fourth command, and the
    // account address follows as the fifth only after the blank navigation has completed.
    EXPECT_EQ(commands(2).mid(3), (QStringList{QStringLiteral("loadUrl about:blank"),
                                               QStringLiteral("loadUrl ") + accountUrl()}));
    // Other events change nothing.
    push(2, "browserEvent", 0);
    push(2, "browserEvent", 3);
    settle();
    EXPECT_EQ(commands(2).size(), 5);
}

TEST_F(AccountPageTest, SignOutBlanksTheAccountPageAndTheNextSignInHandsItTheNewToken) {
    openAccount();
    signOut();
    ASSERT_TRUE(until([&] { return commands(2).size() == 3; }));
    EXPECT_EQ(commands(2), clearing());
    push(2, "browserEvent", 1);
    ASSERT_TRUE(until([&] { return commands(2).size() == 4; }));
    navigated(2);
    ASSERT_TRUE(until([&] { return account().initCompleted(); }));
    settle();
    // The list is compared whole, so a reload of the account address after the blank page would
    // fail here.
    EXPECT_EQ(commands(2).mid(3), QStringList{QStringLiteral("loadUrl about:blank")})
        << "the page stays blank";

    signIn(true, password, QStringLiteral("100"), QStringLiteral("next-vats-token"));
    ASSERT_TRUE(until([&] { return commands(2).size() == 5; }));
    // The blank page gets the new token in place. The creation count below stays at one because
    // the browser outlives the session.
    EXPECT_EQ(commands(2).back(), QStringLiteral("setToken next-vats-token"));
    EXPECT_EQ(host.creations.size(), 1U);
}

} // namespace
} // namespace webviewtest
