#include "api_test_fixture.h"

#include "fixtures/fake_pbx/fake_jwt.h"
#include "talvano/state/engine_instance_provider.h"

#include <algorithm>

using namespace apitest;
using namespace talvano;
using fakepbx::ScriptedAnswer;

namespace {

const std::string refreshPath = "/webapi/auth/refresh_token";

class ApiRefreshTest : public ApiFixture {
protected:
    std::size_t refreshes() const { return server.requests("POST", refreshPath).size(); }
};

TEST_F(ApiRefreshTest, TimerRefreshesTenSecondsBeforeExpiry) {
    const auto answer = signIn();
    EXPECT_TRUE(api().refreshTimerActive());
    timers.advance(3588s); // one hour tokens; the fake's clock counts whole seconds
    settle();
    EXPECT_EQ(refreshes(), 0u);
    timers.advance(3s);
    ASSERT_TRUE(waitForRequests("POST", refreshPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokens().vatsApiToken != answer.token; }, 10000));
    EXPECT_EQ(server.requests("POST", refreshPath)[0].formValue("refresh_token"),
              answer.refreshToken.toStdString());
    EXPECT_EQ(session()->token, tokens().vatsApiToken) << "the session's tokens are changed in place";
    EXPECT_EQ(session()->refreshToken, tokens().vatsApiRefreshToken);
    EXPECT_TRUE(api().refreshTimerActive()) << "the new token arms the timer again";
    EXPECT_EQ(server.requests("GET", "/webapi/domain/settings").size(), 1u)
        << "a refresh does not fetch the domain settings again";
}

TEST_F(ApiRefreshTest, ShortLivedTokenWaitsTheMinimumAndTokenWithoutExpiryArmsNothing) {
    server.setTokenLifetime(3s);
    signIn();
    timers.advance(4900ms);
    settle();
    EXPECT_EQ(refreshes(), 0u) << "never sooner than 5 s";
    timers.advance(200ms);
    EXPECT_TRUE(waitForRequests("POST", refreshPath));

    const fakepbx::FakeJwt anyKey("x");
    api().scheduleTokenRefresh(QString::fromStdString(anyKey.mint({{"user_id", 57}})));
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_TRUE(log.contains(QStringLiteral("vatsapi token has no expiry")));
    api().scheduleTokenRefresh(QStringLiteral("not a token"));
    EXPECT_FALSE(api().refreshTimerActive());
}

TEST_F(ApiRefreshTest, UnauthorizedIsRefreshedAndResentOnce) {
    const auto answer = signIn();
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
    std::sort(outcomes.begin(), outcomes.end());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed 401", "ok"}));
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_EQ(server.requests("GET", "/webapi/user/57/contacts").size(), 3u);
}

TEST_F(ApiRefreshTest, RequestsStartedDuringARefreshWaitForIt) {
    signIn();
    server.script("POST", refreshPath, ScriptedAnswer::delayed(300ms));
    auto refresh = api().tokenRefreshInit();
    ASSERT_TRUE(waitForRequests("POST", refreshPath));
    auto waiting = api().userSettings();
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
    server.script("POST", refreshPath,
                  ScriptedAnswer::json(401, R"({"errors": {"refresh_token": {"invalid": "x"}}})"));
    try {
        (void)run(api().userSettings());
        ADD_FAILURE() << "the request must fail";
    } catch (const ApiReturnedCodeWithDetailsException& e) {
        EXPECT_EQ(e.code, 401);
    }
    EXPECT_EQ(refreshes(), 1u) << "the refresh's own 401 is not refreshed again";
    EXPECT_EQ(outcomeOf(api().userSettings()), "TokenRequestException");
    // That refusal started a new refresh, which now works.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes() == 2 && !api().tokenRefreshing(); }, 10000));
    EXPECT_EQ(run(api().userSettings()).pin, QStringLiteral("101"));
}

TEST_F(ApiRefreshTest, RefreshLabelNeverWaitsForTheToken) {
    signIn();
    server.script("POST", refreshPath, ScriptedAnswer::json(500, "down"));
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
    container->notifier(authorizationDataProvider).setState(nullptr);
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_FALSE(run(std::move(refresh)));
    EXPECT_FALSE(tokens().vatsApiToken) << "tokens that arrive after sign-out are dropped";
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_TRUE(log.contains(QStringLiteral("vatsapi token timer cancel")));
    // Requests pass again (without a token).
    EXPECT_EQ(outcomeOf(api().checkAuth()), "none");
}

class SubWindowRefreshTest : public ApiFixture {
protected:
    void SetUp() override {
        const auto issued = server.issueTokens("ivanov");
        minted = {issued.token, issued.refreshToken};
        auto instance = std::make_shared<EngineInstance>(
            EngineInstance::init(AppData{}, DeviceInfo{QStringLiteral("0123456789abcdef")},
                                 WindowConfig{WindowType::chat, windowControllerFromId(3)}));
        instance->authData = std::make_shared<AuthorizationData>(
            AuthorizationData::fromSignIn(qs(issued.token), qs(issued.refreshToken), QString()));
        instance->authData->password.reset();
        makeContainer({engineInstanceProvider.overrideWithValue(instance)});
    }
};

TEST_F(SubWindowRefreshTest, StartsSignedInAndNeverArmsTheTimer) {
    EXPECT_EQ(tokens().vatsApiToken, session()->token);
    EXPECT_EQ(container->read(domainProvider).domainName, qs(server.data().domainName));
    api().scheduleTokenRefresh(*session()->token);
    EXPECT_FALSE(api().refreshTimerActive());
    EXPECT_TRUE(log.contains(QStringLiteral("vatsapi token refresh is left to the main window")));
}

} // namespace
