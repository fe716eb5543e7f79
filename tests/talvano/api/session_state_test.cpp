/*
 * Signs in and out against the fake PBX server and checks the state that follows: tokens, domain,
 * domain settings and the service token. Results are read from the container's providers, virtual
 * time in timers releases the settings request, and the server's request log shows what was sent.
 * The service token depends on the settings, so a test waits for the settings first and for the
 * token second. A test with several rounds prepares the server, clears the log, makes a new
 * container and signs in again, so that its counts belong to one round.
 */
#include "api_test_fixture.h"

using namespace apitest;
using namespace talvano;
using fakepbx::ScriptedAnswer;

namespace {

const std::string settingsPath = "/webapi/domain/settings";

class SessionStateTest : public ApiFixture {
protected:
    // Reads the container on each call, so after makeContainer() the result comes from the new
    // container. The value returned is a snapshot: a later change shows only in another call.
    DomainSettingsValue settings() { return container->read(domainSettingsProvider); }
    ZendraAuthValue zendra() { return container->read(zendraAuthProvider); }

    // Signs in and lets the domain settings (and what follows them) arrive.
    void signInAndLoad(const std::string& login) {
        (void)tokens(); // the token state watches the chain from the start, as in the application
        signIn(login);
        // The settings request is held back for two seconds of virtual time. Without this step the
        // wait below would use up its ten real seconds.
        timers.advance(2s);
        // An error counts as arrival too, which lets the failure tests use this helper. A failed
        // ASSERT here leaves only the helper: the calling test goes on with the failure recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings().hasData() || settings().hasError(); }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !zendra().isLoading(); }, 10000));
    }
};

TEST_F(SessionStateTest, SignedOutStateAndSignInEffects) {
    EXPECT_FALSE(session());
    EXPECT_EQ(tokens(), TokenControl{});
    EXPECT_EQ(container->read(domainProvider), Domain::signedOut());
    // No timer is advanced here: signed out, the settings complete at once with an empty value
    // instead of waiting for the two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings().hasData(); }, 5000));
    EXPECT_FALSE(*settings().valueOrNull());

    const auto answer = signIn();
    EXPECT_EQ(tokens().vatsApiToken, answer.token);
    EXPECT_EQ(tokens().vatsApiRefreshToken, answer.refreshToken);
    EXPECT_EQ(container->read(domainProvider),
              (Domain{qs(server.data().domainName), server.data().domainAccountId, server.data().domainId}));
}

TEST_F(SessionStateTest, DomainSettingsWaitTwoSecondsAfterSignIn) {
    (void)tokens();
    signIn();
    EXPECT_TRUE(settings().isLoading());
    // Stops one millisecond short of the delay. At 1999 ms the server must have seen no request,
    // and the 1 ms further down completes the 2000 ms that release it.
    timers.advance(1999ms);
    settle();
    EXPECT_TRUE(server.requests("GET", settingsPath).empty());
    timers.advance(1ms);
    ASSERT_TRUE(waitForRequests("GET", settingsPath));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings().hasData(); }, 10000));
    const auto current = settings();
    const auto value = *current.valueOrNull();
    // Data can be present and still empty, as in the signed-out state, so the inner value is
    // checked before its fields are read.
    ASSERT_TRUE(value);
    EXPECT_EQ(value->s112Type, 2);
    EXPECT_EQ(value->zendraUrl, qs(server.origin()));
}

TEST_F(SessionStateTest, OperatorGetsExactlyOneServiceTokenWithAllSevenKeys) {
    signInAndLoad("petrova");
    ASSERT_TRUE(zendra().hasData());
    ASSERT_TRUE(*zendra().valueOrNull());
    const auto requests = server.requests("POST", "/auth/token");
    ASSERT_EQ(requests.size(), 1u);
    const auto body = platform::Json::parse(requests[0].body);
    std::vector<std::string> keys;
    // The expected list is not alphabetical, so the comparison covers the order of the keys as
    // well as their presence, and depends on Json keeping the order of the body.
    for (const auto& [key, value] : body.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"grantType", "client_id", "username", "password",
                                              "client_secret", "domain", "refresh_token"}));
    EXPECT_EQ(body["grantType"], "domain_credentials");
    // The key list above shows that these three are in the body, so null means a key sent with an
    // explicit null, not one left out.
    EXPECT_TRUE(body["client_id"].is_null());
    EXPECT_TRUE(body["client_secret"].is_null());
    EXPECT_TRUE(body["refresh_token"].is_null());
    EXPECT_EQ(body["username"], "petrova");
    EXPECT_EQ(body["domain"], server.data().domainName);
    EXPECT_FALSE(requests[0].header("Authorization")) << "no service token yet";
    EXPECT_EQ(tokens().zendraToken, (*zendra().valueOrNull())->accessToken);
    // Taken before signOut(), after which zendraToken is empty and could not be dereferenced.
    heldTokens.push_back(tokens().zendraToken->toStdString());

    // Sign-out clears every token and the derived state.
    signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings().hasData() && !zendra().isLoading(); }, 10000));
    EXPECT_EQ(tokens(), TokenControl{});
    EXPECT_FALSE(*settings().valueOrNull());
    EXPECT_FALSE(*zendra().valueOrNull());
    // The log was not cleared, so the one request from the sign-in still counts, and signing out
    // must not add a second.
    EXPECT_EQ(server.requests("POST", "/auth/token").size(), 1u);
}

// One unmet condition: login picks the account, edit changes the server's data before the sign-in,
// and what labels a failure.
struct NoTokenCase {
    const char* what;
    std::string login;
    std::function<void(fakepbx::FakePbxData&)> edit;
};

TEST_F(SessionStateTest, NoServiceTokenWhenAConditionFails) {
    // Each row breaks one condition. The login petrova does get a token with unedited data, so in
    // the last two rows the edit alone explains its absence.
    const NoTokenCase cases[] = {
        {"not an operator", "demo", [](fakepbx::FakePbxData&) {}},
        {"card type 1", "petrova", [](fakepbx::FakePbxData& d) { d.s112Type = 1; }},
        {"no message bus", "petrova", [](fakepbx::FakePbxData& d) { d.rabbitUrl.clear(); }},
    };
    // A copy, so that each round starts from the same data. Otherwise s112Type = 1 from the second
    // row would still apply in the third and hide the effect of the cleared rabbitUrl.
    const auto original = server.data();
    for (const auto& c : cases) {
        server.editData([&](fakepbx::FakePbxData& d) {
            d = original;
            c.edit(d);
        });
        server.clearRequests();
        makeContainer();
        signInAndLoad(c.login);
        // An unmet condition is not an error: the provider completes normally, with an empty
        // token.
        EXPECT_TRUE(zendra().hasData()) << c.what;
        EXPECT_FALSE(*zendra().valueOrNull()) << c.what;
        EXPECT_TRUE(server.requests("POST", "/auth/token").empty()) << c.what;
        EXPECT_FALSE(tokens().zendraToken) << c.what;
    }
}

// Settings answer in which only the service address varies. Type 2 and a filled rabbitUrl keep the
// other conditions for a token met, so the outcome depends on the address.
platform::Json operatorSettings(const std::string& zendraUrl) {
    return platform::Json{{"domainName", "demo.vats.test"},
                          {"s112Type", 2},
                          {"s112Url", "https://card.test/"},
                          {"s112", {{"zendraUrl", zendraUrl}, {"rabbitUrl", "amqp://127.0.0.1/demo"}}}};
}

TEST_F(SessionStateTest, ServiceAddressIsTrimmedLowerCasedAndMustBeHttps) {
    // The scheme is upper-cased along with the host. With two spaces in front and a slash and a
    // space behind, the address must still lead to exactly one token request at the server.
    QString upper = qs(server.origin()).toUpper();
    server.script("GET", settingsPath,
                  ScriptedAnswer::json(200, operatorSettings("  " + upper.toStdString() + "/ ").dump()));
    signInAndLoad("petrova");
    EXPECT_EQ(server.requests("POST", "/auth/token").size(), 1u);
    ASSERT_TRUE(zendra().hasData());

    std::string plain = server.origin();
    // Swaps the five characters "https" for "http" and keeps the host and port, so the scheme is
    // the only difference from a working address.
    plain.replace(0, 5, "http");
    server.script("GET", settingsPath, ScriptedAnswer::json(200, operatorSettings(plain).dump()));
    server.clearRequests();
    makeContainer();
    signInAndLoad("petrova");
    ASSERT_TRUE(zendra().hasError());
    // A refused address surfaces as an error of the token provider, unlike an unmet condition,
    // which gives an empty value.
    EXPECT_THROW(std::rethrow_exception(zendra().error()), RequestInternalError);
    EXPECT_TRUE(server.requests("POST", "/auth/token").empty()) << "the password never goes over plain http";
}

TEST_F(SessionStateTest, FailuresReachTheProviders) {
    server.script("POST", "/auth/token", ScriptedAnswer::json(403, R"({"error": "denied"})"));
    signInAndLoad("petrova");
    ASSERT_TRUE(zendra().hasError());
    try {
        // Rethrown inside try so that the code can be read. An exception of another type would
        // pass the handler and fail the test.
        std::rethrow_exception(zendra().error());
    } catch (const ApiReturnedZendraException& e) {
        EXPECT_EQ(e.code, 403);
    }
    EXPECT_FALSE(tokens().zendraToken);

    // In this round the settings themselves fail, so the token has nothing to be derived from and
    // no token request may go out.
    server.script("GET", settingsPath, ScriptedAnswer::json(500, "down"));
    server.clearRequests();
    makeContainer();
    signInAndLoad("petrova");
    EXPECT_TRUE(settings().hasError());
    EXPECT_TRUE(zendra().hasError()) << "the settings' failure is the token's failure";
    EXPECT_TRUE(server.requests("POST", "/auth/token").empty());
}

} // namespace
