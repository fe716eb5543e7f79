/*
 * Checks when the Api renews its token, which requests wait for that, and what happens when the
 * renewal fails. Most tests sign in against the fake server, then move the manual clock, revoke a
 * token or script the refresh answer, and judge by the requests the server saw. A failed refresh
 * makes later requests fail with TokenRequestException until a new refresh works or the session
 * changes; asking for the sign-in state, signing in and signing out are exempt. The last fixture
 * stands for a sub-window, which uses the session it is given and leaves refreshing to the main
 * window.
 */
#include "api_test_fixture.h"

#include "fixtures/fake_pbx/fake_jwt.h"
#include "talvano/state/engine_instance_provider.h"

#include "talvano/models/jwt_payload.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

using namespace apitest;
using namespace talvano;
using fakepbx::ScriptedAnswer;

namespace {

const std::string refreshPath = "/webapi/auth/refresh_token";

class ApiRefreshTest : public ApiFixture {
protected:
    // Counts the refresh requests that reached the server, whatever their answer, including one
    // still being delayed.
    std::size_t refreshes() const { return server.requests("POST", refreshPath).size(); }
};

TEST_F(ApiRefreshTest, TimerRefreshesTenSecondsBeforeExpiry) {
    const auto answer = signIn();
    EXPECT_TRUE(api().refreshTimerActive());
    // The schedule's lines: local times, and the time left as a duration prints.
    const auto exp = talvano::jwtPayload(answer.token)["exp"].get<std::int64_t>();
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("vatsapi exp date is ") +
        QDateTime::fromSecsSinceEpoch(exp).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))))
        << log.all().toStdString();
    // Only the date is compared, as the time of day moves on between the log line and this check.
    EXPECT_GE(log.lineStartingWith(QStringLiteral("vatsapi token datetime now is ") +
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd"))),
              0);
    // One hour less the ten seconds of lead is 3590 s, or 0:59:50; the last digit of the seconds
    // is left open here and in the pattern below.
    const auto after = log.lineStartingWith(QStringLiteral("vatsapi token refresh after 0:59:5"));
    ASSERT_GE(after, 0) << log.all().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^vatsapi token refresh after 0:59:5\d\.\d{6}$)"))
                    .match(log.lines[after])
                    .hasMatch())
        << log.lines[after].toStdString();
    // The domain settings first: a request in flight would time out on the jump of the clock.
    timers.advance(2s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return container->read(domainSettingsProvider).hasData(); }, 10000));
    // Together with the 2 s above the clock stands at 3588 s, short of the 3590 s at which the
    // refresh is due; the 3 s that follow take it to 3591 s.
    timers.advance(3586s); // one hour tokens; the fake's clock counts whole seconds
    settle();
    EXPECT_EQ(refreshes(), 0u);
    timers.advance(3s);
    ASSERT_TRUE(waitForRequests("POST", refreshPath));
    // The server having seen the request does not mean the client has handled the answer, so the
    // new token is awaited too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokens().vatsApiToken != answer.token; }, 10000));
    EXPECT_EQ(server.requests("POST", refreshPath)[0].formValue("refresh_token"),
              answer.refreshToken.toStdString());
    EXPECT_EQ(session()->token, tokens().vatsApiToken) << "the session's tokens are changed in place";
    EXPECT_EQ(session()->refreshToken, tokens().vatsApiRefreshToken);
    EXPECT_TRUE(api().refreshTimerActive()) << "the new token arms the timer again";
    EXPECT_EQ(server.requests("GET", "/webapi/domain/settings").size(), 1u)
        << "a refresh does not fetch the domain settings again";
}

TEST_F(ApiRefreshTest, ShortLivedTokenRefreshesAtOnceAndTokenWithoutExpiryArmsNothing) {
    // WHEN the token expires in less than 10 s THEN it is refreshed at once, not after it expired.
    server.setTokenLifetime(5s);
    signIn();
    // Ten seconds before the expiry of a 5 s token lies 5 s in the past, so the timer is due at
    // once and needs no clock time to fire.
    timers.advance(0ms);
    ASSERT_TRUE(waitForRequests("POST", refreshPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api().tokenRefreshing(); }, 10000));
    // The server keeps issuing such tokens: the next refresh is held back a little, not
    // for long and never past the token's expiry.
    timers.advance(0ms);
    settle();
    EXPECT_EQ(refreshes(), 1u);
    // The hold must end within these 2 s, which still leaves the 5 s token valid.
    timers.advance(2s);
    EXPECT_TRUE(waitForRequests("POST", refreshPath, 2));
    // A refresh still running would arm the timer with its new token and upset the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api().tokenRefreshing(); }, 10000));

    const fakepbx::FakeJwt anyKey("x");
    // The refresh just finished has armed the timer, so this also shows that a token without an
    // expiry stops the one already running.
    api().scheduleTokenRefresh(QString::fromStdString(anyKey.mint({{"user_id", 57}})));
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_TRUE(log.contains(QStringLiteral("vatsapi token has no expiry")));
    api().scheduleTokenRefresh(QStringLiteral("not a token"));
    EXPECT_FALSE(api().refreshTimerActive());
}

// exp is a JSON value so that a row can hold a signed, an unsigned or a real number, as a token's
// payload may.
struct ExpiryCase {
    const char* what;
    nlohmann::ordered_json exp;
    bool atOnce; // else far ahead
};

TEST_F(ApiRefreshTest, ExpiriesNearTheLimitsOfTheClockAreClamped) {
    // The values probe the steps from seconds to a timer. In milliseconds at most 9223372036854775
    // s fit in 64 bits, and 9.3e18 is past the limit of about 9.22e18 even before that. The
    // smallest count of milliseconds still fits by itself, but taking the ten seconds of lead from
    // it would overflow.
    const ExpiryCase cases[] = {
        {"largest 64-bit", std::numeric_limits<std::int64_t>::max(), false},
        {"largest unsigned", std::numeric_limits<std::uint64_t>::max(), false},
        {"largest count of milliseconds", std::numeric_limits<std::int64_t>::max() / 1000, false},
        {"huge real", 1e300, false},
        {"real past 64 bits", 9.3e18, false},
        {"smallest 64-bit", std::numeric_limits<std::int64_t>::min(), true},
        {"smallest count of milliseconds", std::numeric_limits<std::int64_t>::min() / 1000 + 1, true},
        {"huge negative real", -1e300, true},
    };
    signIn();
    const fakepbx::FakeJwt anyKey("x");
    for (const auto& c : cases) {
        // A refresh started by the row before must end first: its new token would replace this
        // row's schedule, and its request could be missing from the count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !api().tokenRefreshing(); }, 10000)) << c.what;
        const auto before = refreshes();
        api().scheduleTokenRefresh(QString::fromStdString(anyKey.mint({{"user_id", 57}, {"exp", c.exp}})));
        EXPECT_TRUE(api().refreshTimerActive()) << c.what;
        if (c.atOnce) {
            timers.advance(0ms);
            EXPECT_TRUE(waitForRequests("POST", refreshPath, before + 1)) << c.what;
        } else {
            // An overflow that wrapped into the past would fire within this day. So would the one
            // hour timer of the real token, had the new schedule not replaced it.
            timers.advance(24h);
            settle();
            EXPECT_EQ(refreshes(), before) << c.what;
        }
    }
}

TEST_F(ApiRefreshTest, UnauthorizedIsRefreshedAndResentOnce) {
    const auto answer = signIn();
    // Only the server knows of this, so the client still sends the old token and gets a real 401.
    server.revokeToken(answer.token.toStdString());
    server.clearRequests();
    const auto user = run(api().userSettings());
    EXPECT_EQ(user.pin, QStringLiteral("101"));
    const auto seen = server.requests();
    std::vector<std::string> paths;
    for (const auto& r : seen) {
        paths.push_back(r.method + " " + r.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"GET /webapi/user/57/settings", "POST " + refreshPath,
                                               "GET /webapi/user/57/settings"}));
    EXPECT_EQ(seen[2].header("Authorization"), "Bearer " + tokens().vatsApiToken->toStdString());
    EXPECT_NE(seen[2].header("Authorization"), seen[0].header("Authorization"));

    // A request that is refused again after the refresh is not resent a second time.
    server.clearRequests();
    // The 401 is given twice, for the first try and for its resend. A third try would get a normal
    // answer, so both the failure and the count of 2 show that there was none.
    server.script("GET", "/webapi/user/57/settings",
                  ScriptedAnswer::json(401, R"({"errors": {"token": "no"}})"), 2);
    EXPECT_EQ(outcomeOf(api().userSettings()), "ApiReturnedCodeWithDetailsException");
    EXPECT_EQ(server.requests("GET", "/webapi/user/57/settings").size(), 2u);
}

TEST_F(ApiRefreshTest, ConcurrentUnauthorizedAnswersShareOneRefresh) {
    const auto answer = signIn();
    server.revokeToken(answer.token.toStdString());
    // The refresh outlasts both answers, so the later 401 finds it running.
    server.script("POST", refreshPath, ScriptedAnswer::delayed(700ms));
    // Brings both calls to a text so that they can be compared; any other exception passes through
    // and fails the test.
    const auto wrap = [](QCoro::Task<std::vector<pbxrest::AddressGroup>> t) -> QCoro::Task<std::string> {
        try {
            co_await std::move(t);
            co_return "ok";
        } catch (const ApiReturnedCodeWithDetailsException& e) {
            co_return "failed " + std::to_string(e.code);
        }
    };
    auto a = wrap(api().personalContacts());
    auto b = wrap(api().personalContacts());
    std::vector<std::string> outcomes{run(std::move(a)), run(std::move(b))};
    // Either call may get its 401 first, so the order is made fixed. The first 401 starts the
    // refresh and its request is resent; the later one finds the refresh running and fails with
    // its own 401.
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed 401", "ok"}));
    EXPECT_EQ(refreshes(), 1u);
    // Two first tries and the one resend.
    EXPECT_EQ(server.requests("GET", "/webapi/user/57/contacts").size(), 3u);
}

TEST_F(ApiRefreshTest, RequestsStartedDuringARefreshWaitForIt) {
    signIn();
    server.script("POST", refreshPath, ScriptedAnswer::delayed(300ms));
    auto refresh = api().tokenRefreshInit();
    // The refresh must be under way before the next request starts, or that request would have
    // nothing to wait for.
    ASSERT_TRUE(waitForRequests("POST", refreshPath));
    auto waiting = api().userSettings();
    // Gives a request that does not wait the time to reach the server, while staying within the
    // 300 ms of the delayed refresh.
    settle(50);
    EXPECT_TRUE(server.requests("GET", "/webapi/user/57/settings").empty());
    EXPECT_TRUE(run(std::move(refresh)));
    EXPECT_EQ(run(std::move(waiting)).pin, QStringLiteral("101"));
    EXPECT_EQ(server.requests("GET", "/webapi/user/57/settings")[0].header("Authorization"),
              "Bearer " + tokens().vatsApiToken->toStdString());
}

TEST_F(ApiRefreshTest, FailedRefreshRefusesRequestsUntilANewRefreshWorks) {
    const auto answer = signIn();
    server.revokeToken(answer.token.toStdString());
    // Only the first refresh is refused. The request gets a 401, the refresh fails, and the caller
    // sees the 401.
    server.script("POST", refreshPath,
                  ScriptedAnswer::json(401, R"({"errors": {"refresh_token": {"invalid": "x"}}})"));
    try {
        (void)run(api().userSettings());
        ADD_FAILURE() << "the request must fail";
    } catch (const ApiReturnedCodeWithDetailsException& e) {
        EXPECT_EQ(e.code, 401);
    }
    EXPECT_EQ(refreshes(), 1u) << "the refresh's own 401 is not refreshed again";
    // Refused without asking the server, since the last refresh failed; hence the other exception
    // kind.
    EXPECT_EQ(outcomeOf(api().userSettings()), "TokenRequestException");
    // That refusal started a new refresh, which now works.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() == 2 && !api().tokenRefreshing(); }, 10000));
    EXPECT_EQ(run(api().userSettings()).pin, QStringLiteral("101"));
}

TEST_F(ApiRefreshTest, RefreshLabelNeverWaitsForTheToken) {
    signIn();
    server.script("POST", refreshPath, ScriptedAnswer::json(500, "down"));
    // If the refresh waited for a usable token as other requests do, one failure could never be
    // mended, because a refresh is what ends the refusal.
    EXPECT_FALSE(run(api().tokenRefreshInit()));
    // The token is refused now; the refresh itself still goes out, and works.
    EXPECT_TRUE(run(api().tokenRefreshInit()));
    EXPECT_EQ(refreshes(), 2u);
}

TEST_F(ApiRefreshTest, SignOutStopsTheTimerAndDropsALateRefresh) {
    signIn();
    server.script("POST", refreshPath, ScriptedAnswer::delayed(300ms));
    auto refresh = api().tokenRefreshInit();
    ASSERT_TRUE(waitForRequests("POST", refreshPath));
    // Clears the session while the refresh is in flight, without a sign-out request, so the answer
    // finds nobody to belong to.
    container->notifier(authorizationDataProvider).setState(nullptr);
    EXPECT_FALSE(api().refreshTimerActive());
    // The server does answer with new tokens, yet the refresh reports failure because they were
    // not taken over.
    EXPECT_FALSE(run(std::move(refresh)));
    EXPECT_FALSE(tokens().vatsApiToken) << "tokens that arrive after sign-out are dropped";
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_TRUE(log.contains(QStringLiteral("vatsapi token timer cancel")));
    // Requests pass again (without a token).
    EXPECT_EQ(outcomeOf(api().checkAuth()), "none");
}

TEST_F(ApiRefreshTest, ARefusedRefreshNeverLocksTheUserOut) {
    const auto answer = signIn();
    server.revokeToken(answer.token.toStdString());
    server.script("POST", refreshPath,
                  ScriptedAnswer::json(401, R"({"errors": {"refresh_token": {"invalid": "x"}}})"), -1);
    EXPECT_EQ(outcomeOf(api().userSettings()), "ApiReturnedCodeWithDetailsException");
    EXPECT_EQ(outcomeOf(api().userSettings()), "TokenRequestException");
    // The refused call has started another refresh, which must end before the next steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api().tokenRefreshing(); }, 10000));

    // Asking for the sign-in state and signing in again never wait for the refused token.
    EXPECT_EQ(outcomeOf(api().checkAuth()), "none");
    const auto again = run(api().auth(qs(server.data().domainName), QStringLiteral("demo"),
                                      qs(server.password()), QString(), std::nullopt, false));
    // These tokens did not come through signIn(), so they are noted here for the search of the log
    // in TearDown().
    minted.push_back(again.token.toStdString());
    minted.push_back(again.refreshToken.toStdString());
    // The new session starts with a usable token.
    container->notifier(authorizationDataProvider)
        .setState(std::make_shared<AuthorizationData>(
            AuthorizationData::fromSignIn(again.token, again.refreshToken, qs(server.password()))));
    // Refreshes were refused throughout, so this works only because a new session lifts the
    // refusal.
    EXPECT_EQ(outcomeOf(api().userSettings()), "none");
}

// arrange runs after the sign-in and brings the session or the server into the state in which
// logout() is called.
struct SignOutCase {
    const char* what;
    std::function<void()> arrange;
    const char* outcome;
};

TEST_F(ApiRefreshTest, SignOutWithAVoidSessionStillEnds) {
    const std::string revoked = R"({"errors": {"refresh_token": {"invalid": "x"}}})";
    // A session that the PBX no longer accepts counts as ended, so a 401 or a refused token is no
    // error. A 500 says nothing about the session and reaches the caller.
    const SignOutCase cases[] = {
        {"the token is refused",
         [&] {
             server.revokeAllTokens();
             // This call drives the client into the refused state: its 401 leads to a refresh that
             // fails.
             server.script("POST", refreshPath, ScriptedAnswer::json(401, revoked), -1);
             (void)outcomeOf(api().userSettings());
             // ASSERT_TRUE returns from this lambda only, so after a failure the loop still goes
             // on to logout().
             ASSERT_TRUE(QTest::qWaitFor([&] { return !api().tokenRefreshing(); }, 10000));
         },
         "none"},
        {"the PBX answers 401",
         [this] {
             // Also after the refresh and the one resend.
             server.script("DELETE", "/webapi/auth", ScriptedAnswer::json(401, R"({"errors": {"a": "b"}})"),
                           2);
         },
         "none"},
        {"the PBX fails otherwise",
         [this] { server.script("DELETE", "/webapi/auth", ScriptedAnswer::json(500, "down")); },
         "ApiReturnedCodeException"},
    };
    for (const auto& c : cases) {
        // Refusals scripted by an earlier row must not meet this row's refreshes.
        server.clearScripts();
        makeContainer();
        signIn();
        c.arrange();
        EXPECT_EQ(outcomeOf(api().logout()), c.outcome) << c.what;
    }
}

class SubWindowRefreshTest : public ApiFixture {
protected:
    // Does not call ApiFixture::SetUp(), because the container has to be built with the engine
    // instance already in place. The tokens come straight from the server, without a sign-in
    // request.
    void SetUp() override {
        const auto issued = server.issueTokens("ivanov");
        minted = {issued.token, issued.refreshToken};
        auto instance = std::make_shared<EngineInstance>(
            EngineInstance::init(AppData{}, DeviceInfo{QStringLiteral("0123456789abcdef")},
                                 WindowConfig{WindowType::chat, windowControllerFromId(3)}));
        instance->authData = std::make_shared<AuthorizationData>(
            AuthorizationData::fromSignIn(qs(issued.token), qs(issued.refreshToken), QString()));
        // The sub-window's session has tokens but no password.
        instance->authData->password.reset();
        makeContainer({engineInstanceProvider.overrideWithValue(instance)});
    }
};

TEST_F(SubWindowRefreshTest, StartsSignedInAndNeverArmsTheTimer) {
    EXPECT_EQ(tokens().vatsApiToken, session()->token);
    EXPECT_EQ(container->read(domainProvider).domainName, qs(server.data().domainName));
    // The token has an expiry and would arm the timer in a main window, so the kind of window
    // alone makes the difference.
    api().scheduleTokenRefresh(*session()->token);
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_TRUE(log.contains(QStringLiteral("vatsapi token refresh is left to the main window")));
}

TEST_F(SubWindowRefreshTest, UnauthorizedFailsWithoutRotatingTheMainWindowsToken) {
    server.revokeAllTokens();
    // The 401 is not followed by a refresh here, so it ends in the kind that stands for an
    // unusable token.
    EXPECT_EQ(outcomeOf(api().domainContacts()), "TokenRequestException");
    // Even an explicit refresh is declined before anything is sent: new tokens fetched here would
    // leave the main window with the old ones.
    EXPECT_FALSE(run(api().tokenRefreshInit()));
    EXPECT_TRUE(server.requests("POST", refreshPath).empty());
    EXPECT_EQ(server.requests("GET", "/webapi/domain/contacts").size(), 1u) << "not resent";
}

} // namespace
