/*
 * Drives the operator card from session, domain settings and tokens to the commands a scripted
 * browser host receives, and checks when the card counts as ready or may be shown. A kind-1 card
 * is created from a generated sign-in form as soon as the settings arrive, and becomes ready
 * through a message from the page. A kind-2 card waits for the authentication token, opens the
 * address with it, and becomes ready when a navigation completes. Clearing an existing page runs
 * in fixed stages: storage and cookies, the browser's event, the blank page, then whatever comes
 * next. Replies pass through the event loop, so the tests wait for each expected stage and let the
 * loop run before checking that nothing happened.
 */
#include "webview_pages_fixture.h"

namespace webviewtest {
namespace {

using talvano::WebViewCardStateNotifier;

TEST_F(WebviewPagesTest, SettingsWithoutKindCreateTheGatewayPageAtOnceWithTheEscapedFieldsAndTheDigest) {
    struct Case {
        const char* name;
        QString userName;
        std::optional<QString> typed;
        QString url;
        // The action and login fields hold the escaped text expected in the markup, while url and
        // digestOf stay raw. In the third row the quote, angle brackets and ampersand of the name
        // are escaped in the form, yet the digest is taken over the name as typed.
        QString action;
        QString login;
        // The text whose MD5 goes into the password field: name, fixed word and password joined by
        // colons. With no password typed it ends at the second colon, as in 100:ZozoZudizud: for
        // user 100.
        QString digestOf;
    };
    const std::vector<Case> cases = {
        {"plain", QStringLiteral("100"), password, QStringLiteral("https://card.example/login"),
         QStringLiteral("https://card.example/login"), QStringLiteral("100"),
         QStringLiteral("100:ZozoZudizud:") + password},
        {"no password typed", QStringLiteral("100"), std::nullopt,
         QStringLiteral("https://card.example/login"), QStringLiteral("https://card.example/login"),
         QStringLiteral("100"), QStringLiteral("100:ZozoZudizud:")},
        {"markup in the address and the name", QStringLiteral("a\"b<c>&d"), password,
         QStringLiteral("https://card.example/in?x=1&y=\"2\"><script>"),
         QStringLiteral("https://card.example/in?x=1&amp;y=&quot;2&quot;&gt;&lt;script&gt;"),
         QStringLiteral("a&quot;b&lt;c&gt;&amp;d"), QStringLiteral("a\"b<c>&d:ZozoZudizud:") + password},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new container and emptied host records for each row, so the creation awaited below
        // cannot be one left from the row before.
        start();
        signIn(true, c.typed, c.userName);
        (void)card();
        answerSettings(cardSettings(0, c.url));
        ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
        const auto& created = host.creations.front();
        // With isHTML set, startUrl carries the markup of the page itself and not an address.
        EXPECT_TRUE(created.at("isHTML").get<bool>());
        EXPECT_EQ(text(created, "webMessageFunction"), QStringLiteral("postToTalvano"));
        // Both token fields stay empty because this page signs in through the name and digest in
        // its form.
        EXPECT_EQ(text(created, "token"), QString());
        EXPECT_EQ(text(created, "accessToken"), QString());
        const QString html = text(created, "startUrl");
        EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>"))) << html.toStdString();
        for (const QString& part : {
                 QStringLiteral("<html lang=\"en-US\">"),
                 QStringLiteral("<meta charset=\"UTF-8\">"),
                 QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
                 QStringLiteral("window.addEventListener('load', function () { "
                                "document.getElementById('s112').submit(); });"),
                 QStringLiteral("<form id=\"s112\" method=\"post\" action=\"") + c.action +
                     QStringLiteral("\">"),
                 QStringLiteral("<input type=\"hidden\" id=\"UserLogin\" name=\"UserLogin\" value=\"") +
                     c.login + QStringLiteral("\">"),
                 QStringLiteral("<input type=\"hidden\" id=\"password\" name=\"password\" value=\"") +
                     md5(c.digestOf) + QStringLiteral("\">"),
                 QStringLiteral("<input type=\"hidden\" id=\"UserDomain\" name=\"UserDomain\" "
                                "value=\"demo.example\">"),
             }) {
            EXPECT_TRUE(html.contains(part)) << part.toStdString() << "\n" << html.toStdString();
        }
        // An unescaped address from the third row would end in the script tag, directly followed
        // by the quote and bracket that close the form tag. That joined text is what is searched
        // for here.
        EXPECT_FALSE(html.contains(QStringLiteral("<script>\">"))) << "the address ended the attribute";
        // The settings said 0, and the card reports 1: settings without a kind are handled as kind
        // 1.
        EXPECT_EQ(card().s112Type(), 1);
        EXPECT_EQ(card().url(), c.url);
    }
}

// A card that cannot be made says why at once, for the operator's panel; one made later
// that reports ready takes the reason back.
TEST_F(WebviewPagesTest, ACardThatCannotBeMadeTellsWhyAndAReadyCardTakesItBack) {
    using talvano::OperatorCardFailure;
    struct Case {
        const char* name;
        std::optional<platform::MethodOutcome> answer; // none: the host is never asked
        QString url;
        OperatorCardFailure failure;
    };
    const std::vector<Case> cases = {
        {"no browser engine", platform::MethodOutcome::notImplemented(),
         QStringLiteral("https://card.example/"), OperatorCardFailure::noBrowserEngine},
        {"the host refuses",
         platform::MethodOutcome::error(QStringLiteral("create_failed"), QStringLiteral("x")),
         QStringLiteral("https://card.example/"), OperatorCardFailure::notOpened},
        {"an address that is not https", std::nullopt, QStringLiteral("http://card.example/"),
         OperatorCardFailure::addressNotHttps},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        if (c.answer) {
            // Assigned and not appended, so this row's answer is the first one the host gives.
            host.creationAnswers = {*c.answer};
        }
        signIn();
        (void)card();
        answerSettings(cardSettings(1, c.url));
        ASSERT_TRUE(until([&] { return container->read(talvano::operatorCardFailureProvider).has_value(); }));
        EXPECT_EQ(container->read(talvano::operatorCardFailureProvider), c.failure);
        EXPECT_FALSE(cardState().isReady);
    }
    // The next settings make a browser that reports ready: no reason is left.
    answerSettings(cardSettings(1, QStringLiteral("https://card.example/")));
    // The loop's last container is still in use, so the card that refused the http address now
    // gets a good one. That row made no creation, which is why the count is one here.
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());
    push(1, "webMessage", R"({"internalEvent":"ready"})");
    ASSERT_TRUE(until([&] { return cardState().isReady; }));
    EXPECT_EQ(container->read(talvano::operatorCardFailureProvider), std::nullopt);
    // A sign-out takes any reason back too.
    signOut();
    settle();
    EXPECT_EQ(container->read(talvano::operatorCardFailureProvider), std::nullopt);
}

TEST_F(WebviewPagesTest, ACardAddressThatIsNotHttpsGetsNoSignInForm) {
    // The last address has the right scheme but no host, so a check of the scheme alone would let
    // it through.
    for (const QString& url :
         {QStringLiteral("http://card.example/login"), QStringLiteral("javascript:alert(1)"),
          QStringLiteral("file:///etc/passwd"), QStringLiteral("https:///no-host")}) {
        SCOPED_TRACE(url.toStdString());
        start();
        // start() keeps the log, so it is emptied here; otherwise the message from an earlier
        // address would satisfy the check below.
        fixture.log.all.clear();
        signIn();
        (void)card();
        answerSettings(cardSettings(1, url));
        // The card keeps the address even when it refuses to open it. Waiting for it proves the
        // settings arrived before the missing creation is checked.
        ASSERT_TRUE(until([&] { return card().url() == url; }));
        settle();
        EXPECT_TRUE(host.creations.empty());
        EXPECT_TRUE(fixture.log.all.join(QLatin1Char('\n')).contains(QStringLiteral("not an https address")));
        EXPECT_EQ(cardState().webviewStatus, webpane::CefWebviewStatus::loading);
    }
}

TEST_F(WebviewPagesTest, KindTwoWaitsForTheAuthenticationTokenAndOpensTheAddressWithIt) {
    signIn();
    (void)card();
    answerSettings(cardSettings(2, QStringLiteral("https://card.example/desk")));
    // Once the kind is known the settings have been handled, so the missing creation below means
    // that the card is waiting for the token.
    ASSERT_TRUE(until([&] { return card().s112Type() == 2; }));
    settle();
    EXPECT_TRUE(host.creations.empty());

    setZendraToken(zendraToken);
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    const auto& created = host.creations.front();
    EXPECT_FALSE(created.at("isHTML").get<bool>());
    EXPECT_EQ(text(created, "startUrl"), QStringLiteral("https://card.example/desk"));
    EXPECT_EQ(text(created, "token"), QString());
    // The authentication token goes into "accessToken" at creation, so no separate setToken
    // command is needed for it.
    EXPECT_EQ(text(created, "accessToken"), zendraToken);

    ready(card());
    // A browser that reports ready is not yet a usable card; for this kind the completed
    // navigation below is what counts.
    EXPECT_FALSE(cardState().isReady);
    navigated();
    // Kind 2 is usable once a navigation completed; it runs no script.
    ASSERT_TRUE(until([&] { return cardState().isReady; }));
    EXPECT_EQ(host.count(QStringLiteral("executeJavaScript")), 0);
    EXPECT_EQ(cardState().webviewStatus, webpane::CefWebviewStatus::ready);
}

TEST_F(WebviewPagesTest, NothingHappensOnTheCardForAUserWhoIsNoOperator) {
    signIn(false);
    (void)card();
    answerSettings(cardSettings(0, QStringLiteral("https://card.example/login")));
    // The card itself will show no change to wait for, so the test waits for the settings provider
    // instead.
    ASSERT_TRUE(until([&] { return container->read(talvano::domainSettingsProvider).hasData(); }));
    settle();
    EXPECT_TRUE(host.creations.empty());
    // For an operator the same settings would give kind 1, so 0 shows that they were not taken
    // over at all.
    EXPECT_EQ(card().s112Type(), 0);
    EXPECT_EQ(card().url(), QString());
}

TEST_F(WebviewPagesTest, ReadyScriptAfterEachNavigationAndTheHandshakeMakesTheCardReady) {
    signIn();
    (void)card();
    answerSettings(cardSettings(0, QStringLiteral("https://card.example/login")));
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());
    EXPECT_FALSE(cardState().isReady);

    navigated();
    // The script can only be run in a loaded page, so it follows the completed navigation and not
    // the creation.
    ASSERT_TRUE(until([&] { return host.count(QStringLiteral("executeJavaScript")) == 1; }));
    EXPECT_EQ(commands(),
              QStringList{QStringLiteral("executeJavaScript ") + WebViewCardStateNotifier::readyScript});
    // The script has to call the function named at creation, postToTalvano, with the same
    // handshake text that the test pushes below. A change to either one must be made in both
    // places, or the card never becomes ready.
    for (const char* part :
         {"'.hero-panel'", "new MutationObserver", "observer.disconnect()", "childList: true, subtree: true",
          "observe(document.body", "window.postToTalvano('{\"internalEvent\":\"ready\"}')"}) {
        EXPECT_TRUE(WebViewCardStateNotifier::readyScript.contains(QLatin1String(part))) << part;
    }
    EXPECT_FALSE(cardState().isReady) << "a navigation alone does not make a kind-1 card ready";

    // Messages that are no handshake, and a text that is no JSON object, change nothing.
    push(1, "webMessage", "{\"internalEvent\":\"busy\"}");
    push(1, "webMessage", "{\"other\":\"ready\"}");
    // Valid JSON, but an array: there is no internalEvent key to look up, and the listener must
    // cope with that.
    push(1, "webMessage", "[\"ready\"]");
    settle();
    EXPECT_FALSE(cardState().isReady);
    EXPECT_FALSE(container->read(talvano::canOperatorCardBeShown));

    push(1, "webMessage", "{\"internalEvent\":\"ready\"}");
    ASSERT_TRUE(until([&] { return cardState().isReady; }));
    // No authentication token was set in this test, so for a kind-1 card the handshake is enough
    // to allow showing it.
    EXPECT_TRUE(container->read(talvano::canOperatorCardBeShown));

    navigated();
    // A new document does not keep the script run in the former one, so it has to be run again
    // after every navigation.
    ASSERT_TRUE(until([&] { return host.count(QStringLiteral("executeJavaScript")) == 2; }));
}

TEST_F(WebviewPagesTest, ALaterAuthenticationTokenIsHandedToAKindOneCard) {
    signIn();
    (void)card();
    answerSettings(cardSettings(1, QStringLiteral("https://card.example/login")));
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());
    setZendraToken(zendraToken);
    ASSERT_TRUE(until([&] { return host.count(QStringLiteral("setToken")) == 1; }));
    // The card was created without waiting for this token. It arrives as a single command to the
    // running browser, with no reload.
    EXPECT_EQ(commands(), QStringList{QStringLiteral("setToken ") + zendraToken});
    EXPECT_EQ(host.creations.size(), 1U);
}

TEST_F(WebviewPagesTest, SecondSettingsClearTheCardBlankItAndLoadTheGatewayPageAgain) {
    signIn();
    (void)card();
    answerSettings(cardSettings(0, QStringLiteral("https://card.example/login")));
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());
    push(1, "webMessage", "{\"internalEvent\":\"ready\"}");
    ASSERT_TRUE(until([&] { return cardState().isReady; }));

    answerSettings(cardSettings(0, QStringLiteral("https://card2.example/login")));
    // A browser exists already, so new settings do not create another; the old page's storage and
    // cookies are cleared first.
    ASSERT_TRUE(until([&] { return commands().size() == 3; }));
    EXPECT_EQ(commands(), clearing());
    EXPECT_FALSE(cardState().isReady) << "the settings' reload made the card not ready";

    // The index counts raw calls, including those that commands() leaves out, so the later lists
    // hold only what came after the clearing.
    const std::size_t before = host.calls.size();
    push(1, "browserEvent", 1);
    ASSERT_TRUE(until([&] { return commands(1, before).size() == 1; }));
    EXPECT_EQ(commands(1, before), QStringList{QStringLiteral("loadUrl about:blank")});

    navigated();
    // The new form is loaded only after the blank page has finished, so the order is clearing,
    // blank page, form.
    ASSERT_TRUE(until([&] { return host.count(QStringLiteral("loadHTML")) == 1; }));
    const auto& load = host.calls.back();
    EXPECT_EQ(load.method, QStringLiteral("loadHTML"));
    // The second address shows that the form is built from the latest settings and not from those
    // the card was created with.
    EXPECT_TRUE(QString::fromStdString(load.argument.get<std::string>())
                    .contains(QStringLiteral("action=\"https://card2.example/login\"")));
    EXPECT_EQ(host.creations.size(), 1U);
}

TEST_F(WebviewPagesTest, SignOutClearsTheCardLeavesItBlankAndTheNextTokenIsHandedOver) {
    signIn();
    (void)card();
    answerSettings(cardSettings(2, QStringLiteral("https://card.example/desk")));
    ASSERT_TRUE(until([&] { return card().s112Type() == 2; }));
    setZendraToken(zendraToken);
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());

    setZendraToken(std::nullopt);
    // Losing the token is what starts the clearing of a kind-2 card; the session itself is not
    // touched here.
    ASSERT_TRUE(until([&] { return commands().size() == 3; }));
    EXPECT_EQ(commands(), clearing());
    // False from the start of the clearing until the blank page has loaded, which is what holds
    // back a token arriving in between.
    EXPECT_FALSE(card().initCompleted());

    // A token that comes while the clearing runs waits for the blank page.
    setZendraToken(QStringLiteral("second-token"));
    push(1, "browserEvent", 1);
    ASSERT_TRUE(until([&] { return commands().size() == 4; }));
    EXPECT_EQ(commands().back(), QStringLiteral("loadUrl about:blank"));
    settle();
    EXPECT_EQ(commands().size(), 4) << "nothing is handed over before the blank page has loaded";

    navigated();
    // Completion comes first, then the waiting token is sent as the fifth command, after three for
    // clearing and one for the blank page.
    ASSERT_TRUE(until([&] { return card().initCompleted(); }));
    ASSERT_TRUE(until([&] { return commands().size() == 5; }));
    settle();
    // The page stays blank: no reload, only the token that waited.
    EXPECT_EQ(commands().mid(4), QStringList{QStringLiteral("setToken second-token")});
    EXPECT_EQ(host.creations.size(), 1U);
}

TEST_F(WebviewPagesTest, AKindOneCardLoadsTheGatewayPageAgainWhenTheNextSessionsSettingsArrive) {
    signIn();
    (void)card();
    answerSettings(cardSettings(0, QStringLiteral("https://card.example/login")));
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());

    signOut();
    ASSERT_TRUE(until([&] { return container->read(talvano::domainSettingsProvider).hasData(); }));
    settle();
    EXPECT_TRUE(commands().isEmpty()) << "a kind-1 card has no token to lose";

    // The domain settings answer is still held by the fixture, so signing in is enough to deliver
    // it again and no new answer is given.
    signIn(true, QStringLiteral("next password"), QStringLiteral("101"));
    ASSERT_TRUE(until([&] { return commands().size() == 1; }));
    // Must hold before the next line, which reads the argument as a text and would throw for a
    // command without one.
    ASSERT_EQ(host.calls.back().method, QStringLiteral("loadHTML"));
    const QString html = QString::fromStdString(host.calls.back().argument.get<std::string>());
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"UserLogin\" value=\"101\"")));
    // The digest is made from the new session's name and password, so nothing of user 100 is left
    // in the form.
    EXPECT_TRUE(html.contains(md5(QStringLiteral("101:ZozoZudizud:next password"))));
    EXPECT_EQ(host.creations.size(), 1U);
}

TEST_F(WebviewPagesTest, SignOutBeforeTheBrowserExistsEndsTheWaitAtOnce) {
    host.creationAnswers.push_back(
        platform::MethodOutcome::error(QStringLiteral("no-browser"), QStringLiteral("x")));
    signIn();
    (void)card();
    answerSettings(cardSettings(2, QStringLiteral("https://card.example/desk")));
    ASSERT_TRUE(until([&] { return card().s112Type() == 2; }));
    setZendraToken(zendraToken);
    // A refused request is recorded as well, so the count is one although no browser came of it.
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    settle();
    EXPECT_FALSE(card().controller().value());
    EXPECT_EQ(cardState().webviewStatus, webpane::CefWebviewStatus::loading);
    EXPECT_TRUE(fixture.log.all.join(QLatin1Char('\n')).contains(QStringLiteral("no-browser")));

    setZendraToken(std::nullopt);
    settle();
    // With no controller there is no page to clear and no event to wait for, so the sign-out
    // completes without a single command.
    EXPECT_TRUE(card().initCompleted());
    EXPECT_EQ(host.creations.size(), 1U) << "a sign-out makes no browser";
    EXPECT_TRUE(host.calls.empty());

    // The next token tries the creation again.
    setZendraToken(QStringLiteral("second-token"));
    // The earlier refusal does not stick: a new token leads to a second request, which carries
    // that token.
    ASSERT_TRUE(until([&] { return host.creations.size() == 2; }));
    EXPECT_EQ(text(host.creations.back(), "accessToken"), QStringLiteral("second-token"));
}

TEST_F(WebviewPagesTest, NavigationForAUserWhoIsNoOperatorRunsNoScriptAndLeavesTheCardNotReady) {
    signIn();
    (void)card();
    answerSettings(cardSettings(1, QStringLiteral("https://card.example/login")));
    ASSERT_TRUE(until([&] { return host.creations.size() == 1; }));
    ready(card());

    // Replaces the operator's session directly, with no sign-out between, so the card's browser is
    // still there when the navigation arrives.
    signIn(false, password, QStringLiteral("200"));
    ASSERT_TRUE(until([&] { return container->read(talvano::domainSettingsProvider).hasData(); }));
    settle();
    navigated();
    settle();
    // Without the script the page is never asked for the handshake, so a kind-1 card cannot become
    // ready for this user.
    EXPECT_EQ(host.count(QStringLiteral("executeJavaScript")), 0);
    EXPECT_FALSE(cardState().isReady);
}

TEST_F(WebviewPagesTest, CanOperatorCardBeShownFollowsTheSessionAndTheAuthenticationToken) {
    struct Step {
        const char* name;
        std::function<void()> act;
        bool expected;
    };
    // The steps share one container and build on each other: signing in gives true at once only
    // because the step before left a token in place. No settings are answered, so session and
    // token alone decide the result.
    const std::vector<Step> steps = {
        {"no session", [] {}, false},
        {"token without a session", [&] { setZendraToken(zendraToken); }, false},
        {"signed in with the token", [&] { signIn(); }, true},
        {"token gone", [&] { setZendraToken(std::nullopt); }, false},
        {"token back", [&] { setZendraToken(QStringLiteral("other")); }, true},
        {"signed out", [&] { signOut(); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(container->read(talvano::canOperatorCardBeShown), step.expected);
    }
}

TEST_F(WebviewPagesTest, TheInvitationPageCannotBeMade) {
    try {
        (void)container->read(talvano::webviewStateProvider,
                              talvano::WebviewId{talvano::WebviewUrlType::invite});
        FAIL() << "made an invitation page";
    } catch (const std::exception& error) {
        // The message is searched for within the exception's text, so any words added around it on
        // the way out of the container do not matter.
        EXPECT_NE(std::string(error.what()).find("cannot create invite webview without initial url!"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace webviewtest
