#include "api_test_fixture.h"

using namespace apitest;
using namespace talvano;
using fakepbx::ScriptedAnswer;

namespace {

class ApiErrorsTest : public ApiFixture {};

struct AnswerCase {
    const char* what;
    ScriptedAnswer answer;
    const char* outcome;
    int code; // of the API kinds with a code
};

ScriptedAnswer raw(int status, std::string body, std::string contentType = "application/json") {
    ScriptedAnswer a = ScriptedAnswer::json(status, std::move(body));
    a.contentType = std::move(contentType);
    return a;
}

TEST_F(ApiErrorsTest, AnswersMapToTheExceptionKinds) {
    const AnswerCase cases[] = {
        {"empty 200", raw(200, ""), "RequestInternalError", 0},
        {"not JSON", raw(200, "<html>"), "RequestInternalError", 0},
        {"wrong type", raw(200, R"({"token": 5})"), "RequestInternalError", 0},
        {"a list for a record", raw(200, "[]"), "RequestInternalError", 0},
        {"invalid UTF-8", raw(200, "{\"hash\": \"\xC3\x28\"}"), "RequestInternalError", 0},
        {"details",
         raw(400, R"({"errors": {"username": {"invalid": "Wrong user"}, "captcha_image": "abc"}})"),
         "ApiReturnedCodeWithDetailsException", 400},
        {"inner value not text", raw(400, R"({"errors": {"password": {"x": 1}}})"),
         "ApiReturnedCodeException", 400},
        {"text body", raw(500, "oops", "text/plain"), "ApiReturnedCodeException", 500},
        {"empty error", raw(502, ""), "ApiReturnedCodeException", 502},
        {"other 2xx", raw(204, ""), "ApiReturnedCodeException", 204},
    };
    for (const auto& c : cases) {
        server.script("GET", "/webapi/auth", c.answer);
        try {
            (void)run(api().checkAuth());
            ADD_FAILURE() << c.what << " succeeded";
        } catch (const ApiReturnedCodeWithDetailsException& e) {
            EXPECT_STREQ(c.outcome, e.kindName()) << c.what;
            EXPECT_EQ(e.code, c.code) << c.what;
            EXPECT_TRUE(e.getOtherError()) << c.what;
            EXPECT_TRUE(e.getFieldErrors(QStringLiteral("USERNAME"))) << c.what;
        } catch (const ApiReturnedCodeException& e) {
            EXPECT_STREQ(c.outcome, e.kindName()) << c.what;
            EXPECT_EQ(e.code, c.code) << c.what;
        } catch (const AppException& e) {
            EXPECT_STREQ(c.outcome, e.kindName()) << c.what;
        }
    }
    // Decoding faults are logged by record and key, never by value.
    EXPECT_TRUE(log.contains(QStringLiteral("AuthData")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("ApiExecutor 'checkAuth firstEntry': Request completed, error true")));
}

TEST_F(ApiErrorsTest, JsonWithoutCharsetIsUtf8) {
    server.script("GET", "/webapi/auth", raw(200, R"({"captcha_image": "Ёж"})"));
    EXPECT_EQ(run(api().checkAuth()).captchaImage, QStringLiteral("Ёж"));
}

TEST_F(ApiErrorsTest, SignInWithoutUserIdFailsAndKeepsTheLastUserId) {
    signIn();
    server.script("POST", "/webapi/auth", raw(200, R"({"token": "x", "refresh_token": "y"})"));
    EXPECT_EQ(outcomeOf(api().auth(qs(server.data().domainName), QStringLiteral("demo"),
                                   qs(server.password()), QString(), std::nullopt, false)),
              "RequestInternalError");
    EXPECT_EQ(api().userId(), 57);
}

TEST_F(ApiErrorsTest, EmptyAnswerToSignOutIsASuccess) {
    signIn();
    server.script("DELETE", "/webapi/auth", raw(200, ""));
    EXPECT_EQ(outcomeOf(api().logout()), "none");
    server.script("DELETE", "/webapi/auth", raw(500, ""));
    EXPECT_EQ(outcomeOf(api().logout()), "ApiReturnedCodeException");
}

TEST_F(ApiErrorsTest, SlowAnswerTimesOut) {
    makeContainer({apiTimoutProvider.overrideWithValue(std::optional<int>(1))});
    server.script("GET", "/webapi/auth", ScriptedAnswer::delayed(5s));
    EXPECT_EQ(outcomeOf(api().checkAuth()), "RequestInternalError");
    EXPECT_TRUE(log.contains(QStringLiteral("ApiExecutor 'checkAuth firstEntry': Exception")));
}

TEST_F(ApiErrorsTest, UntrustedCertificateIsRefused) {
    // A container whose Api trusts only the system's authorities.
    container.reset();
    container = std::make_unique<platform::ProviderContainer>(log, timers);
    container->notifier(endpointProvider).setState(qs(server.endpoint()));
    EXPECT_EQ(outcomeOf(api().checkAuth()), "RequestInternalError");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ApiErrorsTest, UnreachableHostIsAnInternalError) {
    container->notifier(endpointProvider).setState(QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(outcomeOf(api().checkAuth()), "RequestInternalError");
}

} // namespace
